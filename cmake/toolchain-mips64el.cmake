# mips64el: 64-bit MIPS, little-endian.
set(MOLVEN_CROSS_PROCESSOR mips64)
set(MOLVEN_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(MOLVEN_CROSS_MULTIARCH mips64el-linux-gnuabi64)
set(MOLVEN_CROSS_LOADER lib64/ld.so.1)
set(MOLVEN_CROSS_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
