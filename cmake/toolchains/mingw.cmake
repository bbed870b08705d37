# What both Windows builds share: Debian's mingw-w64 compilers of the posix thread model
# named by zephorin_mingw_triplet (the win32 model has no std::thread or std::mutex),
# linked statically so that the .exe imports only system DLLs, and wine, where it is
# installed, to run the tests through tests/support/wine_run (the README's build of the
# program alone needs none).
# Programs are always the host's; libraries and headers only the target's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${zephorin_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zephorin_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${zephorin_mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zephorin_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(zephorin_wine wine)
if(zephorin_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../tests/support/wine_run)
endif()
