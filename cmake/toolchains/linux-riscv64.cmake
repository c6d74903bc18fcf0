# 64-bit RISC-V Linux, run under qemu-riscv64-static.
include(${CMAKE_CURRENT_LIST_DIR}/common-linux.cmake)
