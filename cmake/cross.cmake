# What every cross build shares; each cmake/toolchain-ARCH.cmake names its Debian architecture's
# GNU triplet, multiarch directory, loader and emulator, then includes this file.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
# The compilers are Debian's cross compilers (g++-TRIPLET); the architecture's GoogleTest is
# its multiarch libgtest-dev:ARCH; the tests run under qemu-user-static, which takes the
# architecture's C library and loader from the cross compiler's own tree, /usr/TRIPLET.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MOLVEN_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${MOLVEN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MOLVEN_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MOLVEN_CROSS_MULTIARCH})
set(CMAKE_CROSSCOMPILING_EMULATOR ${MOLVEN_CROSS_QEMU})
# The programs of a cross build tree take the architecture's loader and shared libraries from the
# cross compiler's own tree, /usr/TRIPLET, where the emulator finds them as they are. (qemu's -L
# would serve the loader too, but it shows that tree in place of "/" itself, so a program that
# walks its paths down from "/" finds none of them.) The path is an RPATH, through which the
# libraries' own dependencies (libstdc++'s libm) are found too. An installed program, the
# package's, keeps the architecture's usual loader and library path.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/${MOLVEN_CROSS_TRIPLET}/${MOLVEN_CROSS_LOADER} -Wl,-rpath,/usr/${MOLVEN_CROSS_TRIPLET}/lib -Wl,--disable-new-dtags")
# Packages and libraries (GoogleTest's) are the architecture's, found in its multiarch directory
# of the build machine (/usr/lib/MULTIARCH); programs are the build machine's own. The cross
# compiler itself looks in /usr/include last, where GoogleTest's headers are.
set(CMAKE_FIND_ROOT_PATH /usr/${MOLVEN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
