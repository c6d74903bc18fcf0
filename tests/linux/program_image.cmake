# Fails when the pages PROGRAM's loadable segments cover (code, data and
# the zeroed data, in pages of 4 KiB, as objdump -p gives them) come to
# more than LIMIT_KIB: what a foreign program asks of memory, which the
# suite holds where an address-space limit would hold the emulator.
#
#   cmake -DOBJDUMP=objdump -DPROGRAM=tarvek -DLIMIT_KIB=216 -P tests/linux/program_image.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} failed on ${PROGRAM}")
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
