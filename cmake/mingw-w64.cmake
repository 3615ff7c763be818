# Cross-builds the Windows programs with Debian's MinGW-w64 toolchain. The posix thread model
# gives std::thread and std::mutex; everything is linked statically so that the programs run
# on a bare Windows 10 with nothing installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Test discovery runs the test programs: under Wine here.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# GCC 12's -Wrestrict misfires on std::string's inlined copies at -O3 (GCC bug 105329): on
# this compiler alone it would stop the -Werror build on sound code.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
