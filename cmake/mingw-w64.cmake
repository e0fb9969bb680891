# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debug builds use -Og, not -O0: C++23 makes std::type_info::operator== inline,
# and at -O0 each object that calls it (shared_ptr, std::function) keeps a COMDAT
# copy that clashes with the ordinary definition in libstdc++.a's tinfo.o
# ("multiple definition", GCC 12 MinGW). -Og inlines it, so tinfo.o's is the only
# one left; unlike --allow-multiple-definition, this hides no other duplicate.
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-Og")
