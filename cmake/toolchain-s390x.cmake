# s390x: 64-bit IBM Z, big-endian.
set(MOLVEN_CROSS_PROCESSOR s390x)
set(MOLVEN_CROSS_TRIPLET s390x-linux-gnu)
set(MOLVEN_CROSS_MULTIARCH s390x-linux-gnu)
set(MOLVEN_CROSS_LOADER lib/ld64.so.1)
set(MOLVEN_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
