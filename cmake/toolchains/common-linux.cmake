# What the toolchain files of the Linux machines share; the machine is
# the one the including file is named for, and
# cmake/modules/machines.cmake says the rest: Debian's cross compilers
# for its triplet, its C library under /usr/TRIPLET, and, for a machine
# the build machine's kernel cannot run, the programs run under
# qemu-user-static.  tarvek_machine names the machine for the build
# (link_with_musl of cmake/modules/musl.cmake).
get_filename_component(tarvek_machine ${CMAKE_PARENT_LIST_FILE} NAME_WE)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/machines.cmake)
linux_machine_field(tarvek_triplet ${tarvek_machine} TRIPLET)
linux_machine_field(tarvek_qemu ${tarvek_machine} QEMU)
linux_machine_field(tarvek_emulated ${tarvek_machine} EMULATED)
set(CMAKE_SYSTEM_NAME Linux)
# The processor as uname -m says it, the triplet's first word.
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${tarvek_triplet})
set(CMAKE_C_COMPILER ${tarvek_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${tarvek_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${tarvek_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(tarvek_emulated)
    find_program(QEMU_PROGRAM qemu-${tarvek_qemu}-static)
    # A toolchain file may name one processor of the machine for the
    # emulator (tarvek_qemu_cpu, as qemu's -cpu names it).
    if(QEMU_PROGRAM AND tarvek_qemu_cpu)
        set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_CPU=${tarvek_qemu_cpu} ${QEMU_PROGRAM})
    elseif(QEMU_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})
    endif()
endif()
