# 64-bit ARM Linux (Debian: arm64), run under qemu-aarch64-static.
include(${CMAKE_CURRENT_LIST_DIR}/common-linux.cmake)
