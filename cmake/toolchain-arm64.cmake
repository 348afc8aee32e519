# arm64: 64-bit ARM (a Raspberry Pi 3, 4 or 5 on a 64-bit system).
set(MOLVEN_CROSS_PROCESSOR aarch64)
set(MOLVEN_CROSS_TRIPLET aarch64-linux-gnu)
set(MOLVEN_CROSS_MULTIARCH aarch64-linux-gnu)
set(MOLVEN_CROSS_LOADER lib/ld-linux-aarch64.so.1)
set(MOLVEN_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
