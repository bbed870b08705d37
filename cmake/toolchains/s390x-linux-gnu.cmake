# s390x (big-endian) with Debian's g++-s390x-linux-gnu; binaries run under qemu-user
# on the target folder ZEPHORIN_TARGET_ROOT (the s390x C library, libstdc++, libtinfo
# and a big-endian C.UTF-8 locale), or on the cross toolchain's own libraries without it.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(zephorin_target_triplet s390x-linux-gnu)
set(ZEPHORIN_TARGET_ROOT "" CACHE PATH "Folder holding the unpacked s390x packages")
set(zephorin_debian_architecture s390x)
set(zephorin_multiarch s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
if(ZEPHORIN_TARGET_ROOT)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${ZEPHORIN_TARGET_ROOT})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
endif()
