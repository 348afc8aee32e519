# Windows (x86-64), cross-built on Debian with MinGW-w64 and run under Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The compilers are Debian's MinGW-w64 ones with POSIX threads (std::thread and std::mutex); the
# programs carry their run-time support (libgcc, libstdc++ and winpthread linked in), so that
# one .exe runs on a Windows with nothing installed. The project's warnings stay errors
# (CMakeLists.txt). GoogleTest is built from Debian's sources, /usr/src/googletest
# (cmake/googletest.cmake); the tests run under Wine, the wine64 package's loader.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MOLVEN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MOLVEN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MOLVEN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MOLVEN_MINGW_TRIPLET}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Libraries and headers are the Windows tree's (/usr/TRIPLET); programs the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${MOLVEN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
