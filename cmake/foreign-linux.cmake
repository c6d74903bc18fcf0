# What the toolchain files of other Linux machines share: Debian's cross
# compilers for the triplet, its C library under /usr/TRIPLET, and, for a
# machine the host cannot run, the programs run under qemu-user-static.
# The including file sets foreign_triplet and, for such a machine,
# foreign_qemu (the machine as qemu names it) and, to emulate one processor
# of it, foreign_qemu_cpu (as qemu's -cpu names it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${foreign_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${foreign_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${foreign_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(foreign_qemu)
    find_program(QEMU_PROGRAM qemu-${foreign_qemu}-static)
    if(QEMU_PROGRAM AND foreign_qemu_cpu)
        set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_CPU=${foreign_qemu_cpu} ${QEMU_PROGRAM})
    elseif(QEMU_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})
    endif()
endif()
