# 32-bit ARM Linux, ARMv5TE and later, with floating point in software
# (Debian: armel): the build for the ARMv6 of the Raspberry Pi 1 and Zero,
# where the armhf program (ARMv7) dies.  The suite runs under
# qemu-arm-static as that very processor, arm1176: the emulator starts
# with QEMU_CPU in its environment, which the program under test passes on
# to its children, whom binfmt_misc starts under the emulator with no -cpu
# option of their own.
set(tarvek_qemu_cpu arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/common-linux.cmake)
# As for armhf: one compiler makes every object, so the note on the ABI
# change of GCC 7.1 concerns none of them.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
