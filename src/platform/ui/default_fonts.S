/* The toolkit's default faces, DejaVu Sans and DejaVu Sans Mono (fonts-dejavu-core),
   embedded as read-only data. The build passes the fonts' folder to the
   assembler's include path (-Wa,-I...). */
#if defined(_WIN32)
  .section .rdata,"dr"
#else
  .section .rodata
#endif

  .balign 16
  .globl velmo_dejavu_sans_begin
velmo_dejavu_sans_begin:
  .incbin "DejaVuSans.ttf"
  .globl velmo_dejavu_sans_end
velmo_dejavu_sans_end:

  .balign 16
  .globl velmo_dejavu_sans_mono_begin
velmo_dejavu_sans_mono_begin:
  .incbin "DejaVuSansMono.ttf"
  .globl velmo_dejavu_sans_mono_end
velmo_dejavu_sans_mono_end:

#if !defined(_WIN32)
  .section .note.GNU-stack,"",@progbits
#endif
