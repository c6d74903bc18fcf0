# 64-bit RISC-V Linux with g++-riscv64-linux-gnu; the suite runs under
# qemu-riscv64-static.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(foreign_triplet riscv64-linux-gnu)
set(foreign_qemu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/foreign-linux.cmake)
