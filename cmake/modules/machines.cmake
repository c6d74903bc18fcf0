# The Linux machines tarvek is built for, one line each.  Everything else
# takes them from here: the toolchain file cmake/toolchains/linux.cmake
# and the presets linux and musl-linux (the machine named by
# TARVEK_MACHINE), the release, CI and the packages CI installs; shell
# reads them through cmake/print-machines.cmake.  A machine whose
# compiler wants more than its row gives has cmake/toolchains/NAME.cmake
# too, which linux.cmake includes.
#
#   NAME      the machine's one name: TARVEK_MACHINE, its build folders
#             (build-NAME, build-musl-NAME) and its release archive,
#             tarvek-VERSION-NAME.tar.gz
#   TRIPLET   the GNU triplet of Debian's cross compiler, g++-TRIPLET
#   QEMU      qemu-user-static's name for it: qemu-QEMU-static
#   QEMU_CPU  the processor its suite runs as under qemu-user-static, as
#             qemu's -cpu names it, where the emulator's own would run
#             what the oldest processor it is released for cannot
#   ELF       what readelf -h says is the Machine of its programs
#   DEBIAN    Debian's name for the architecture
#   RPM       RPM's name for it: the architecture of its RPM package, which
#             a released machine gets (linux-armel's is armv6hl, the one of
#             the RPM systems for ARMv6: see cmake/release/rpm.cmake)
#   ARCH      pacman's name for it, where Arch Linux or a port of it
#             (Arch Linux 32, Arch Linux ARM, Arch Linux RISC-V) runs on
#             it: the architecture of its Arch package, which a released
#             machine with an ARCH gets (armv7h, Arch Linux ARM's ARMv7
#             with hardware floating point; its ARMv5 and ARMv6 ports,
#             the ones for linux-armel, have ended)
#   LIBC      the C library its released program links statically: musl,
#             or glibc where Debian has no musl for it
#   MUSL      musl's triplet for it, where Debian's musl-dev has it: the
#             folders under /usr/include and /usr/lib of musl-dev:DEBIAN
#   KERNEL    the oldest Linux its released program runs on: musl's own
#             floor, the first Linux for the machine, or glibc's
#   UNAME     what uname -m says on it, the names separated by a blank
#   DESCRIPTION  what the machine is, for its user: the documents' tables
#             of machines are made from it
#   PIE       its released program is a static PIE: the C library has the
#             start-up code for one (rcrt1.o; Debian 12's glibc has none
#             for riscv64)
#   BUILD     the machine the release and CI run on: built by its own
#             compilers, with no toolchain file or preset (the default
#             build is this machine's)
#   RELEASED  the release holds its static program
#   PACKAGED  the release holds a Debian package for it
#   EMULATED  its suite runs under qemu-user-static; a machine without it
#             runs its programs on the build machine's kernel as they are

set(linux_machines)
function(linux_machine name)
    cmake_parse_arguments(PARSE_ARGV 1 machine "BUILD;RELEASED;PACKAGED;EMULATED;PIE"
                          "TRIPLET;QEMU;QEMU_CPU;ELF;DEBIAN;RPM;ARCH;LIBC;MUSL;KERNEL;DESCRIPTION" "UNAME")
    if(NOT machine_TRIPLET OR NOT machine_QEMU OR NOT machine_ELF OR NOT machine_DEBIAN OR NOT machine_RPM
       OR NOT machine_KERNEL OR NOT machine_UNAME OR NOT machine_DESCRIPTION
       OR machine_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "cmake/modules/machines.cmake: ${name} wants a TRIPLET, a QEMU, an ELF, a DEBIAN "
                            "and an RPM name, a KERNEL, a UNAME and a DESCRIPTION, and no other words "
                            "than the flags")
    endif()
    if(NOT machine_LIBC MATCHES "^(glibc|musl)$" OR (machine_LIBC STREQUAL "musl" AND NOT machine_MUSL))
        message(FATAL_ERROR "cmake/modules/machines.cmake: ${name} wants a LIBC, glibc or musl, and a MUSL "
                            "triplet for musl")
    endif()
    foreach(field TRIPLET QEMU QEMU_CPU ELF DEBIAN RPM ARCH LIBC MUSL KERNEL UNAME DESCRIPTION BUILD RELEASED PACKAGED EMULATED PIE)
        set(linux_machine_${name}_${field} ${machine_${field}} PARENT_SCOPE)
    endforeach()
    set(linux_machines ${linux_machines} ${name} PARENT_SCOPE)
endfunction()

linux_machine(linux-x86_64  TRIPLET x86_64-linux-gnu    QEMU x86_64  DEBIAN amd64   RPM x86_64   ARCH x86_64  LIBC musl  MUSL x86_64-linux-musl
              KERNEL 2.6.39 UNAME x86_64 ELF "Advanced Micro Devices X86-64" DESCRIPTION "64-bit PCs"
              BUILD RELEASED PACKAGED PIE)
linux_machine(linux-i686    TRIPLET i686-linux-gnu      QEMU i386    DEBIAN i386    RPM i686     ARCH i686    LIBC musl  MUSL i386-linux-musl
              KERNEL 2.6.39 UNAME i686 ELF "Intel 80386" DESCRIPTION "32-bit PCs, Pentium Pro or later"
              RELEASED PIE)
linux_machine(linux-aarch64 TRIPLET aarch64-linux-gnu   QEMU aarch64 DEBIAN arm64   RPM aarch64  ARCH aarch64 LIBC musl  MUSL aarch64-linux-musl
              KERNEL 3.7 UNAME aarch64 ELF AArch64 DESCRIPTION "64-bit ARM: a Raspberry Pi 3 or later with a 64-bit system"
              RELEASED PACKAGED EMULATED PIE)
linux_machine(linux-armhf   TRIPLET arm-linux-gnueabihf QEMU arm     DEBIAN armhf   RPM armv7hl  ARCH armv7h  LIBC musl  MUSL arm-linux-musleabihf
              KERNEL 2.6.39 UNAME armv7l ELF ARM
              DESCRIPTION "32-bit ARMv7 with hardware floating point: a Raspberry Pi 2 or later with a 32-bit system"
              RELEASED PACKAGED EMULATED PIE)
linux_machine(linux-armel   TRIPLET arm-linux-gnueabi   QEMU arm     DEBIAN armel   RPM armv6hl               LIBC musl  MUSL arm-linux-musleabi
              KERNEL 2.6.39 UNAME armv6l armv5tel ELF ARM QEMU_CPU arm1176
              DESCRIPTION "32-bit ARM, ARMv5TE and later: a Raspberry Pi 1 or Zero (ARMv6), older ARM boards, and every later 32-bit ARM"
              RELEASED EMULATED PIE)
linux_machine(linux-riscv64 TRIPLET riscv64-linux-gnu   QEMU riscv64 DEBIAN riscv64 RPM riscv64  ARCH riscv64 LIBC glibc
              KERNEL 4.15 UNAME riscv64 ELF RISC-V DESCRIPTION "64-bit RISC-V (RV64GC)"
              RELEASED EMULATED)
linux_machine(linux-s390x   TRIPLET s390x-linux-gnu     QEMU s390x   DEBIAN s390x   RPM s390x                 LIBC glibc
              KERNEL 3.2 UNAME s390x ELF "IBM S/390" DESCRIPTION "64-bit IBM Z"
              EMULATED)

# A field of one machine: linux_machine_field(VARIABLE NAME FIELD).
function(linux_machine_field variable name field)
    if(NOT name IN_LIST linux_machines)
        message(FATAL_ERROR "${name} is not a machine of cmake/modules/machines.cmake")
    endif()
    set(${variable} ${linux_machine_${name}_${field}} PARENT_SCOPE)
endfunction()

# The machines with every flag given and none of those after NOT:
# linux_machines_with(VARIABLE [FLAG...] [NOT FLAG...]).
function(linux_machines_with variable)
    cmake_parse_arguments(PARSE_ARGV 1 wanted "" "" "NOT")
    set(found)
    foreach(name IN LISTS linux_machines)
        set(take TRUE)
        foreach(flag IN LISTS wanted_UNPARSED_ARGUMENTS)
            if(NOT linux_machine_${name}_${flag})
                set(take FALSE)
            endif()
        endforeach()
        foreach(flag IN LISTS wanted_NOT)
            if(linux_machine_${name}_${flag})
                set(take FALSE)
            endif()
        endforeach()
        if(take)
            list(APPEND found ${name})
        endif()
    endforeach()
    set(${variable} ${found} PARENT_SCOPE)
endfunction()
