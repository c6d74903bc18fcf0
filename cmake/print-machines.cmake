# Prints the machines of cmake/modules/machines.cmake for shell, one a
# line, the fields asked for separated by a blank (a flag as 1 or 0):
#
#   cmake [-DWITH="FLAG..."] [-DWITHOUT="FLAG..."] [-DFIELDS="NAME TRIPLET..."] -P cmake/print-machines.cmake
#
# WITH and WITHOUT keep the machines that have every flag of the one and
# none of the other; FIELDS defaults to NAME.  ELF, whose names have
# blanks, goes last, where read's last variable takes the rest of a line.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/modules/machines.cmake)

if(NOT DEFINED FIELDS)
    set(FIELDS NAME)
endif()
separate_arguments(with UNIX_COMMAND "${WITH}")
separate_arguments(without UNIX_COMMAND "${WITHOUT}")
separate_arguments(fields UNIX_COMMAND "${FIELDS}")
linux_machines_with(names ${with} NOT ${without})
set(lines "")
foreach(name IN LISTS names)
    set(line "")
    foreach(field IN LISTS fields)
        if(field STREQUAL "NAME")
            set(value ${name})
        elseif(field MATCHES "^(TRIPLET|QEMU|ELF|DEBIAN|RPM|LIBC|KERNEL)$")
            linux_machine_field(value ${name} ${field})
        elseif(field MATCHES "^(MUSL|ARCH|QEMU_CPU)$")
            # A machine without musl, an Arch port or a processor of its
            # own for the emulator prints a dash, so that the fields stay
            # in step.
            linux_machine_field(value ${name} ${field})
            if(NOT value)
                set(value -)
            endif()
        elseif(field MATCHES "^(BUILD|RELEASED|PACKAGED|EMULATED|PIE)$")
            linux_machine_field(value ${name} ${field})
            if(value)
                set(value 1)
            else()
                set(value 0)
            endif()
        else()
            message(FATAL_ERROR "print-machines: no field ${field} in cmake/modules/machines.cmake")
        endif()
        string(APPEND line " ${value}")
    endforeach()
    string(STRIP "${line}" line)
    string(APPEND lines "${line}\n")
endforeach()
# message() writes to standard error; echo, to standard output.
if(lines)
    string(REGEX REPLACE "\n$" "" lines "${lines}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
endif()
