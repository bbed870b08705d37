# aarch64 with Debian's g++-aarch64-linux-gnu; binaries run under qemu-user, which
# takes the loader and libraries of the multiarch arm64 packages from /.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(zephorin_target_triplet aarch64-linux-gnu)
set(zephorin_debian_architecture arm64)
set(zephorin_multiarch aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
