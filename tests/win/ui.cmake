# The toolkit's window under Wine and Xvfb (tests/win/ui_window.py): a small
# program on the toolkit is shown on an Xvfb display of its own and checked from
# X (size, position, also with a taskbar's work area, pixels, a click, the
# keyboard, a held key, its exit), then run where GLX is missing, where
# run_native must return its error instead.
velmo_require_programs("toolkit window test" ${VELMO_HARNESS_PROGRAMS} xwininfo:x11-utils xprop:x11-utils)

add_executable(ui_window_app ${CMAKE_CURRENT_LIST_DIR}/ui_window_app.cpp)
target_link_libraries(ui_window_app PRIVATE velmo_core)
target_compile_options(ui_window_app PRIVATE ${VELMO_WARNINGS})
set_target_properties(ui_window_app PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/ui-window)

add_test(NAME win_ui_window
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/ui_window.py
          --app $<TARGET_FILE:ui_window_app> --work ${CMAKE_BINARY_DIR}/ui-window)
set_tests_properties(win_ui_window PROPERTIES TIMEOUT 300)
