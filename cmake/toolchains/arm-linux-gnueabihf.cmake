# 32-bit ARM with hardware floating point (Debian's armhf) with g++-arm-linux-gnueabihf;
# binaries run under qemu-user with the loader and libraries of the multiarch armhf
# packages.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(zephorin_target_triplet arm-linux-gnueabihf)
set(zephorin_debian_architecture armhf)
set(zephorin_multiarch arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
