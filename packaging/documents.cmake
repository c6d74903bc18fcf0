# The documents a user reads, made in one direction: each is a template
# written for its reader, filled in by configure_file(@ONLY) with the facts
# that vary and nothing else.  Besides the caller's own (version, file and
# machine names, paths), every template may use:
#
#   @said_NAME@         outcome NAME's message, a line as the program writes
#                       it on each line, each after four blanks: src/outcomes.def's
#                       row as packaging/print-outcomes.cpp shows it
#   @example_NAME@      the same as said about EXAMPLE.PRN, and @plot_NAME@
#                       about plot.prn, as an example's run shows them
#   @roff_said_NAME@    the lines for the manual, escaped for roff, and
#                       @roff_plot_NAME@ about plot.prn
#   @status_NAME@       its exit status
#   @signature@         the steps that check SHA256SUMS's signature, with the
#                       key's fingerprint, in a signed release (TARVEK_SIGNED
#                       true, TARVEK_FINGERPRINT the key's); empty otherwise
#   @project@           where the project lives and where a fault goes
#                       (cmake/modules/contact.cmake), empty while it has none
#
#   tarvek_document(FROM template TO file [SIGNATURE kind] [CRLF])
# SIGNATURE names the steps' template, packaging/signature-KIND.in.

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/contact.cmake)

# The outcomes' rows, printed once per run into tarvek_outcomes_folder.
# The build machine's C++ compiler is TARVEK_HOST_CXX when it is set, the
# project's compiler when the build is not a cross build, and otherwise
# the first of c++, g++ and clang++ on the PATH.
function(tarvek_print_outcomes)
    get_property(folder GLOBAL PROPERTY tarvek_outcomes_folder)
    if(folder)
        return()
    endif()
    if(TARVEK_HOST_CXX)
        set(compiler ${TARVEK_HOST_CXX})
    elseif(CMAKE_CXX_COMPILER AND NOT CMAKE_CROSSCOMPILING)
        set(compiler ${CMAKE_CXX_COMPILER})
    else()
        find_program(compiler NAMES c++ g++ clang++ NO_CACHE)
    endif()
    if(NOT compiler)
        message(FATAL_ERROR "packaging/documents.cmake: no C++ compiler of the build machine (set TARVEK_HOST_CXX)")
    endif()
    set(temporary /tmp)
    if(DEFINED ENV{TMPDIR})
        set(temporary $ENV{TMPDIR})
    endif()
    string(RANDOM LENGTH 12 unique)
    set(folder ${temporary}/tarvek-outcomes-${unique})
    file(MAKE_DIRECTORY ${folder})
    set(here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    execute_process(COMMAND ${compiler} -std=c++17 -I${here}/../src ${here}/print-outcomes.cpp -o ${folder}/print-outcomes
                    RESULT_VARIABLE built ERROR_VARIABLE errors OUTPUT_QUIET)
    if(built EQUAL 0)
        execute_process(COMMAND ${folder}/print-outcomes ${folder} RESULT_VARIABLE built ERROR_VARIABLE errors)
    endif()
    if(NOT built EQUAL 0)
        file(REMOVE_RECURSE ${folder})
        message(FATAL_ERROR "packaging/documents.cmake: packaging/print-outcomes.cpp failed:\n${errors}")
    endif()
    file(REMOVE ${folder}/print-outcomes)
    set_property(GLOBAL PROPERTY tarvek_outcomes_folder ${folder})
endfunction()

function(tarvek_document)
    cmake_parse_arguments(PARSE_ARGV 0 arg "CRLF" "FROM;TO;SIGNATURE" "")
    tarvek_print_outcomes()
    get_property(folder GLOBAL PROPERTY tarvek_outcomes_folder)
    file(GLOB rows RELATIVE ${folder} ${folder}/*.said)
    foreach(row IN LISTS rows)
        string(REPLACE ".said" "" name ${row})
        file(READ ${folder}/${name}.status status_${name})
        file(READ ${folder}/${name}.said said)
        string(REGEX REPLACE "\n$" "" said "${said}")
        string(REPLACE "\n" "\n    " said_${name} "    ${said}")
        string(REPLACE "FILE" "EXAMPLE.PRN" example_${name} "${said_${name}}")
        string(REPLACE "FILE" "plot.prn" plot_${name} "${said_${name}}")
        string(REPLACE "\\" "\\e" said "${said}")
        string(REPLACE "-" "\\-" said "${said}")
        string(REPLACE "'" "\\(aq" roff_said_${name} "${said}")
        string(REPLACE "FILE" "plot.prn" roff_plot_${name} "${roff_said_${name}}")
    endforeach()

    set(signature "")
    if(TARVEK_SIGNED AND arg_SIGNATURE)
        if(TARVEK_FINGERPRINT STREQUAL "")
            message(FATAL_ERROR "packaging/documents.cmake: a signed release wants TARVEK_FINGERPRINT")
        endif()
        set(fingerprint ${TARVEK_FINGERPRINT})
        file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/signature-${arg_SIGNATURE}.in signature)
        string(CONFIGURE "${signature}" signature @ONLY)
    endif()
    set(project "")
    if(NOT tarvek_homepage STREQUAL "")
        string(APPEND project "tarvek's home: ${tarvek_homepage}\n")
    endif()
    if(NOT tarvek_bug_address STREQUAL "")
        string(APPEND project "Report a fault, with the command and what it said, to ${tarvek_bug_address}\n")
    endif()

    configure_file(${arg_FROM} ${arg_TO} @ONLY NEWLINE_STYLE UNIX)
    if(arg_CRLF)
        file(READ ${arg_TO} text)
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE ${arg_TO} "${text}")
    endif()
endfunction()
