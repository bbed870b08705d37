# i686 with Debian's g++-i686-linux-gnu; the binaries run natively on x86-64 with the
# loader and libraries of the multiarch i386 packages.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(zephorin_target_triplet i686-linux-gnu)
set(zephorin_debian_architecture i386)
set(zephorin_multiarch i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
