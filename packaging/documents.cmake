# The documents a user reads, made in one direction: a template written for
# its reader, filled in by configure_file(@ONLY) with the facts that vary.
# Besides the caller's own (version, file and machine names, paths):
#   @said_NAME@       outcome NAME's message as src/outcomes.def's row gives
#                     it, a line on each line, four blanks in (print-outcomes);
#                     @example_NAME@ and @plot_NAME@ the same about EXAMPLE.PRN
#                     and plot.prn; @roff_said_NAME@, @roff_plot_NAME@ for roff
#   @status_NAME@     its exit status
#   @signature@       in a signed release (TARVEK_SIGNED, TARVEK_FINGERPRINT)
#                     packaging/signature-KIND.in, the steps that check it;
#                     empty otherwise
#   @project@         where it lives and where a fault goes, if anywhere
#   tarvek_document(FROM template TO file [SIGNATURE KIND])
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/modules/contact.cmake)

# The outcomes' rows, as print-outcomes writes them, read once per run:
# the global property tarvek_outcomes lists their names, and
# tarvek_said_NAME and tarvek_status_NAME hold each one's files.  The
# build machine's C++ compiler is TARVEK_HOST_CXX when it is set, the
# project's compiler when the build is not a cross build, and otherwise
# the first of c++, g++ and clang++ on the PATH.
function(tarvek_print_outcomes)
    get_property(done GLOBAL PROPERTY tarvek_outcomes SET)
    if(done)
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
    file(GLOB rows RELATIVE ${folder} ${folder}/*.said)
    set(names "")
    foreach(row IN LISTS rows)
        string(REPLACE ".said" "" name ${row})
        list(APPEND names ${name})
        foreach(what said status)
            file(READ ${folder}/${name}.${what} text)
            set_property(GLOBAL PROPERTY tarvek_${what}_${name} "${text}")
        endforeach()
    endforeach()
    file(REMOVE_RECURSE ${folder})
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "packaging/documents.cmake: packaging/print-outcomes.cpp failed:\n${errors}")
    endif()
    set_property(GLOBAL PROPERTY tarvek_outcomes ${names})
endfunction()

function(tarvek_document)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "FROM;TO;SIGNATURE" "")
    tarvek_print_outcomes()
    get_property(names GLOBAL PROPERTY tarvek_outcomes)
    foreach(name IN LISTS names)
        get_property(status_${name} GLOBAL PROPERTY tarvek_status_${name})
        get_property(said GLOBAL PROPERTY tarvek_said_${name})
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
    if(NOT tarvek_homepage STREQUAL "" OR NOT tarvek_bug_address STREQUAL "")
        set(project "tarvek's home: ${tarvek_homepage}\nReport a fault, with the command and what it said, to ${tarvek_bug_address}\n")
    endif()

    configure_file(${arg_FROM} ${arg_TO} @ONLY NEWLINE_STYLE UNIX)
endfunction()
