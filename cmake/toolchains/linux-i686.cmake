# 32-bit x86 Linux with Debian's cross compilers (g++-i686-linux-gnu),
# which, unlike g++-multilib, can be installed beside those of the other
# machines.  A 64-bit x86 kernel runs the programs as they are.
include(${CMAKE_CURRENT_LIST_DIR}/common-linux.cmake)
