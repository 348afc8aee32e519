# i386: 32-bit x86, whose baseline has no SSE2.
set(MOLVEN_CROSS_PROCESSOR i686)
set(MOLVEN_CROSS_TRIPLET i686-linux-gnu)
set(MOLVEN_CROSS_MULTIARCH i386-linux-gnu)
set(MOLVEN_CROSS_LOADER lib/ld-linux.so.2)
set(MOLVEN_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
