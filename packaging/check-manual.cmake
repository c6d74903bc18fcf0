# The manual as man shows it on a terminal of 80 columns: no line wider,
# and every line of every message whole on a line of its own, neither
# wrapped nor spread with blanks.
#   cmake -DMANUAL=tarvek.1 -DMAN=man -DSOURCE=DIR -P packaging/check-manual.cmake
# Kills: the damaged-header line as a tag of .TP, which man fills: spread
# with gaps, and wrapped.
cmake_minimum_required(VERSION 3.20)
include(${SOURCE}/packaging/messages.cmake)
tarvek_read_messages(${SOURCE}/src/tarvek.h)
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8
                        ${MAN} -l ${MANUAL}
                OUTPUT_VARIABLE shown ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed OR NOT errors STREQUAL "")
    message(FATAL_ERROR "${MAN} -l ${MANUAL} failed (${failed}):\n${errors}")
endif()
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" shown "${shown}")
string(REPLACE "\n" ";" lines "${shown}")
set(failures "")
foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    if(length GREATER 80)
        string(REPLACE "${semicolon}" ";" line "${line}")
        string(APPEND failures "wider than 80 columns (${length}):\n${line}\n")
    endif()
endforeach()
foreach(name IN LISTS tarvek_message_names)
    tarvek_shown_lines(message_lines "${tarvek_said_${name}}")
    foreach(wanted IN LISTS message_lines)
        string(REPLACE "FILE" "file" wanted "${wanted}")
        if(NOT "       ${wanted}" IN_LIST lines)
            string(REPLACE "${semicolon}" ";" wanted "${wanted}")
            string(APPEND failures "not whole on a line of its own: ${wanted}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(NOTICE "${failures}")
    message(FATAL_ERROR "the manual does not read well at 80 columns (packaging/check-manual.cmake)")
endif()
