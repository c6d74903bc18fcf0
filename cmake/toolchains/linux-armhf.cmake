# 32-bit ARMv7 Linux with hardware floating point (Debian: armhf), run
# under qemu-arm-static.
include(${CMAKE_CURRENT_LIST_DIR}/common-linux.cmake)
# g++ notes where the ARM calling convention changed in GCC 7.1; every
# object here comes from this one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
