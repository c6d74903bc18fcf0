# The program linked statically with musl, the Linux archives' C library:
# Debian's musl-dev of the machine (musl-dev:DEBIAN for another machine,
# MUSL of cmake/modules/machines.cmake its triplet), through the
# toolchain's own compiler.  Only the program: the suite is built as it
# would be without this, glibc's, and runs it.  The musl program needs
# nothing but the kernel; it is hardened as the glibc static one is, but
# for _FORTIFY_SOURCE, which musl's headers ignore.
#
#   link_with_musl(program [MACHINE name])
#
# MACHINE is the machine of cmake/modules/machines.cmake the build is for,
# as its toolchain file names it (TARVEK_MACHINE, of
# cmake/toolchains/linux.cmake); a native build is the build machine's.  The program is linked apart from static_linux() of
# cmake/modules/static-linux.cmake: name it there after EXCEPT.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/machines.cmake)

function(link_with_musl program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "MACHINE" "")
    if(NOT TARGET "${program}" OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "link_with_musl(program [MACHINE name]): ${program} is no target")
    endif()
    set(musl_machine ${arg_MACHINE})
    if(NOT musl_machine AND NOT CMAKE_CROSSCOMPILING)
        linux_machines_with(musl_machine BUILD)
    endif()
    if(NOT musl_machine)
        message(FATAL_ERROR "TARVEK_MUSL is for the machines of cmake/modules/machines.cmake: build "
                            "with one of their toolchain files")
    endif()
    linux_machine_field(musl_triplet ${musl_machine} MUSL)
    linux_machine_field(musl_debian ${musl_machine} DEBIAN)
    if(NOT musl_triplet)
        message(FATAL_ERROR "${musl_machine} has no musl: cmake/modules/machines.cmake names no MUSL "
                            "triplet for it")
    endif()
    set(musl_include /usr/include/${musl_triplet})
    set(musl_lib /usr/lib/${musl_triplet})
    if(NOT EXISTS ${musl_lib}/libc.a OR NOT EXISTS ${musl_include}/stdlib.h)
        message(FATAL_ERROR "musl for ${musl_machine} is not installed (Debian, as root: "
                            "apt-get install musl-dev:${musl_debian}; .ci/install does it)")
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                    OUTPUT_VARIABLE compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)

    # musl's headers and the compiler's own (stddef.h), none of glibc's.  No
    # exceptions and no unwind tables: nothing in the program throws, and
    # ARM's tables would ask for an unwinder's personality routine, which is
    # no part of this link.
    target_compile_options(${program} PRIVATE -nostdinc "SHELL:-isystem ${musl_include}"
                                              "SHELL:-isystem ${compiler_include}"
                                              -fno-exceptions -fno-unwind-tables -fno-asynchronous-unwind-tables
                                              -fstack-protector-strong)
    # A static PIE: musl's start-up files for one (rcrt1.o, for every
    # machine musl-dev has), the program, musl, GCC's runtime for what the
    # processor lacks, and the end of the start-up sections.  The linker is
    # told what g++ -static-pie would tell it, which g++ for ARM does not
    # know.
    target_link_options(${program} PRIVATE -nostdlib -static LINKER:-pie,--no-dynamic-linker,-z,text
                                           LINKER:-z,relro,-z,now ${musl_lib}/rcrt1.o ${musl_lib}/crti.o)
    target_link_libraries(${program} PRIVATE ${musl_lib}/libc.a ${libgcc} ${musl_lib}/crtn.o)
    message(STATUS "the program links musl (${musl_lib}) statically; the suite runs it")
endfunction()
