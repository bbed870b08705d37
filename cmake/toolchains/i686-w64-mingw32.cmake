# 32-bit Windows with Debian's g++-mingw-w64-i686-posix; the tests run under wine32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zephorin_mingw_triplet i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
