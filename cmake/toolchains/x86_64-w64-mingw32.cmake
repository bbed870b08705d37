# 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix; the tests run under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zephorin_mingw_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
