# 64-bit ARM Linux (Debian: arm64) with g++-aarch64-linux-gnu; the suite
# runs under qemu-aarch64-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(foreign_triplet aarch64-linux-gnu)
set(foreign_qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/foreign-linux.cmake)
