# armhf: 32-bit ARM with hardware floating point (a Raspberry Pi 2 or later on a 32-bit system).
set(MOLVEN_CROSS_PROCESSOR armv7l)
set(MOLVEN_CROSS_TRIPLET arm-linux-gnueabihf)
set(MOLVEN_CROSS_MULTIARCH arm-linux-gnueabihf)
set(MOLVEN_CROSS_LOADER lib/ld-linux-armhf.so.3)
set(MOLVEN_CROSS_QEMU qemu-arm-static)
# g++ notes each std::vector and std::map iterator passed otherwise than before GCC 7.1 on 32-bit
# ARM; molven links no code an older compiler built, so the notes tell nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
