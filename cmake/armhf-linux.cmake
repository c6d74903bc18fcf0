# 32-bit ARM Linux with hardware floating point (Debian: armhf) with
# g++-arm-linux-gnueabihf; the suite runs under qemu-arm-static.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(foreign_triplet arm-linux-gnueabihf)
set(foreign_qemu arm)
include(${CMAKE_CURRENT_LIST_DIR}/foreign-linux.cmake)
# g++ notes where the ARM calling convention changed in GCC 7.1; every
# object here comes from this one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
