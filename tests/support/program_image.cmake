# Fails when the memory PROGRAM's image asks for comes to more than
# LIMIT_KIB: the pages an ELF program's loadable segments cover (code,
# data and the zeroed data, in pages of 4 KiB), a Windows program's
# SizeOfImage, as objdump -p gives them, once stripped by STRIP if given
# (a Windows program's debugging sections are part of its image).  No
# stack, no heap, no loader.
#
#   cmake -DOBJDUMP=objdump -DPROGRAM=tarvek -DLIMIT_KIB=216 -P tests/support/program_image.cmake
cmake_minimum_required(VERSION 3.20)
set(measured ${PROGRAM})
if(STRIP)
    set(measured ${PROGRAM}.image-stripped)
    execute_process(COMMAND ${STRIP} -o ${measured} ${PROGRAM} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${STRIP} failed on ${PROGRAM}")
    endif()
endif()
execute_process(COMMAND ${OBJDUMP} -p ${measured} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} failed on ${PROGRAM}")
endif()
if(headers MATCHES "SizeOfImage[ \t]+([0-9a-fA-F]+)")
    math(EXPR kib "0x${CMAKE_MATCH_1} / 1024")
    message(STATUS "${PROGRAM}: ${kib} KiB, its SizeOfImage")
    if(kib GREATER LIMIT_KIB)
        message(FATAL_ERROR "${PROGRAM}'s SizeOfImage is ${kib} KiB, more than ${LIMIT_KIB}")
    endif()
    return()
endif()
string(REGEX MATCHALL "LOAD off +0x[0-9a-f]+ vaddr 0x[0-9a-f]+[^\n]*\n[ \t]+filesz 0x[0-9a-f]+ memsz 0x[0-9a-f]+"
       segments "${headers}")
if(NOT segments)
    message(FATAL_ERROR "${OBJDUMP} showed no loadable segment of ${PROGRAM}")
endif()
set(pages 0)
foreach(segment IN LISTS segments)
    string(REGEX REPLACE ".* vaddr (0x[0-9a-f]+).* memsz (0x[0-9a-f]+)" "\\1;\\2" fields "${segment}")
    list(GET fields 0 start)
    list(GET fields 1 size)
    math(EXPR pages "${pages} + (${start} + ${size} + 4095) / 4096 - ${start} / 4096")
endforeach()
math(EXPR kib "${pages} * 4")
message(STATUS "${PROGRAM}: ${kib} KiB in its loadable segments")
if(kib GREATER LIMIT_KIB)
    message(FATAL_ERROR "${PROGRAM} asks for ${kib} KiB in its loadable segments, more than ${LIMIT_KIB}")
endif()
