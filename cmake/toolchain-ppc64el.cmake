# ppc64el: 64-bit POWER, little-endian.
set(MOLVEN_CROSS_PROCESSOR ppc64le)
set(MOLVEN_CROSS_TRIPLET powerpc64le-linux-gnu)
set(MOLVEN_CROSS_MULTIARCH powerpc64le-linux-gnu)
set(MOLVEN_CROSS_LOADER lib/ld64.so.2)
set(MOLVEN_CROSS_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
