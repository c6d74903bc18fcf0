# A Linux machine of cmake/modules/machines.cmake other than the build
# machine, named by TARVEK_MACHINE, the cache variable or else the
# environment's (the presets linux and musl-linux take it from there):
# Debian's cross compilers for its triplet, its C library under
# /usr/TRIPLET, and, for a machine the build machine's kernel cannot run
# (EMULATED), the programs run under qemu-user-static.  A machine whose
# compiler wants more has cmake/toolchains/NAME.cmake, included last.
#   TARVEK_MACHINE=linux-aarch64 cmake --workflow --preset linux
include(${CMAKE_CURRENT_LIST_DIR}/../modules/machines.cmake)
if(NOT TARVEK_MACHINE)
    set(TARVEK_MACHINE "$ENV{TARVEK_MACHINE}" CACHE STRING
        "The machine of cmake/modules/machines.cmake the build is for" FORCE)
endif()
linux_machines_with(tarvek_cross_machines NOT BUILD)
if(NOT TARVEK_MACHINE IN_LIST tarvek_cross_machines)
    list(JOIN tarvek_cross_machines ", " tarvek_cross_machines)
    message(FATAL_ERROR "cmake/toolchains/linux.cmake: TARVEK_MACHINE is \"${TARVEK_MACHINE}\", not one of "
                        "${tarvek_cross_machines} (cmake/modules/machines.cmake); the build machine's "
                        "build is the native one")
endif()
# The checks' own projects read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEK_MACHINE)
linux_machine_field(tarvek_triplet ${TARVEK_MACHINE} TRIPLET)
linux_machine_field(tarvek_qemu ${TARVEK_MACHINE} QEMU)
linux_machine_field(tarvek_qemu_cpu ${TARVEK_MACHINE} QEMU_CPU)
linux_machine_field(tarvek_emulated ${TARVEK_MACHINE} EMULATED)
set(CMAKE_SYSTEM_NAME Linux)
# The processor as uname -m says it, the triplet's first word.
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${tarvek_triplet})
set(CMAKE_C_COMPILER ${tarvek_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${tarvek_triplet}-g++)
# g++ notes where a machine's calling convention changed between its
# versions (ARM's in GCC 7.1); every object here comes from this one
# compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
set(CMAKE_FIND_ROOT_PATH /usr/${tarvek_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(tarvek_emulated)
    find_program(QEMU_PROGRAM qemu-${tarvek_qemu}-static)
    # The processor of QEMU_CPU goes in the emulator's environment, which
    # the program under test passes on to its children: binfmt_misc starts
    # them under the emulator with no -cpu option of their own.
    if(QEMU_PROGRAM AND tarvek_qemu_cpu)
        set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_CPU=${tarvek_qemu_cpu} ${QEMU_PROGRAM})
    elseif(QEMU_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM})
    endif()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/${TARVEK_MACHINE}.cmake OPTIONAL)
