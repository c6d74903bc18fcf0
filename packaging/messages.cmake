# What each of the program's messages means, written once for every
# document: the manual and the Linux, Windows and DOS read-mes are made
# with these words, and so is README.md's table of messages
# (packaging/readme.cmake).  The messages' own bytes are
# src/tarvek.h's, as packaging/print-outcomes.cpp prints them; a message
# there without its words here fails the suite.
#
# A meaning is one paragraph, whose ~ is a blank no line breaks at (in a
# command, or a header as ESC . ( IN;AP;PU;SI).  @word@ in it is a term
# of the system a document is written for: each document's terms are
# below, so that the Windows text says ERRORLEVEL and "folder", the Linux
# one "exit status" and "directory".  The exit statuses are src/tarvek.h's
# too.
#
#   cmake -DSHOW=markdown|text|roff [-DTERMS=linux|windows|dos|readme]
#         -P packaging/messages.cmake
# prints the messages as that kind of document shows them.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.20)
endif()


set(tarvek_meaning_usage [=[
No file was named: the first line says what tarvek does, the second how
to call it.]=])
set(tarvek_meaning_fixed [=[
The header has been fixed: the write took all 14 bytes@checked@, and the
close succeeded.]=])
set(tarvek_meaning_not_fixable [=[
The file does not begin with Quattro's header: it is shorter than 14
bytes, of another kind, or fixed already; or it is not a regular disk
file@not_a_file@, which is never read or written.  Nothing has been
written, not even the file's @file_time@.]=])
set(tarvek_meaning_open_failed [=[
The file cannot be opened for reading and writing: there is no such file,
it is a @folder@@cannot_open@, or @system@ refused the open for another
reason.  No file is created.]=])
set(tarvek_meaning_read_failed [=[
@System@ reported an error while tarvek examined the file or read its
header.  Nothing has been written.]=])
set(tarvek_meaning_write_undone [=[
The header matched, but @system@ refused the write@unshown_write@.
Whatever part of it went out is undone: the Quattro bytes it replaced are
written back and checked the same way, so the plot is as it was and a
later run fixes it.]=])
set(tarvek_meaning_header_damaged [=[
A write failed, and putting the Quattro header back failed too or could
not be checked; or the close failed after a write, when nothing can be put
back@close_reports@.  The first 14 bytes may be neither header.
@damaged_advice@]=])

# Each message in a few words, for README.md's table, whose lines stay
# short; its words above follow the table.
set(tarvek_summary_usage "No file named")
set(tarvek_summary_fixed "Fixed")
set(tarvek_summary_not_fixable "Not a Quattro plot, or fixed already")
set(tarvek_summary_open_failed "Cannot be opened")
set(tarvek_summary_read_failed "Cannot be read")
set(tarvek_summary_write_undone "Write refused, and undone")
set(tarvek_summary_header_damaged "Write failed; the header may be damaged")

# The terms of each kind of document.  readme is README.md, which speaks of
# every system at once; the manual takes linux's.
function(tarvek_term kind term value)
    set(tarvek_term_${kind}_${term} "${value}" PARENT_SCOPE)
endfunction()
# What to do about the damaged-header line with a POSIX shell's tools.
set(posix_damaged_advice [=[Look at them with od~-c~FILE~|~head~-1: the Quattro header means a later run fixes the plot, the fixed header that it is fixed; anything else, put the Quattro header back with printf~'\033.(IN;AP;PU;SI'~|~dd~of=FILE~conv=notrunc and run tarvek again.]=])

tarvek_term(linux status "Exit status")
tarvek_term(linux system "the system")
tarvek_term(linux System "The system")
tarvek_term(linux folder "directory")
tarvek_term(linux file_time "modification time")
tarvek_term(linux checked "")
tarvek_term(linux not_a_file " (a FIFO, a pipe, a terminal, a device, or a file of the kernel's own under /proc, /sys and the file systems of their kind, which looks regular but takes a write as a new setting)")
tarvek_term(linux cannot_open " or a socket, or has no write permission (except for the superuser, whom POSIX lets write any file)")
tarvek_term(linux unshown_write " or took only part of it (a full disk, a file-size limit)")
tarvek_term(linux close_reports " (NFS and FUSE report a failed write-back there)")
tarvek_term(linux damaged_advice "${posix_damaged_advice}")

tarvek_term(windows status "ERRORLEVEL")
tarvek_term(windows system "Windows")
tarvek_term(windows System "Windows")
tarvek_term(windows folder "folder")
tarvek_term(windows file_time "date")
tarvek_term(windows checked " and Windows wrote it through to the disk")
tarvek_term(windows not_a_file " (a device: NUL, AUX, a COM port, CON in a console window)")
tarvek_term(windows cannot_open " or has the read-only attribute (attrib~-r~FILE clears it)")
tarvek_term(windows unshown_write ", or to write it through to the disk (a network drive can take a write and fail it later)")
tarvek_term(windows close_reports "")
tarvek_term(windows damaged_advice [=[Run tarvek again: "TARVEK successful." means the plot is fixed now.  If it says the plot is not fixable, "A damaged header" below says how to look at its first 14 bytes and how to put Quattro's header back.]=])

tarvek_term(dos status "ERRORLEVEL")
tarvek_term(dos system "DOS")
tarvek_term(dos System "DOS")
tarvek_term(dos folder "folder")
tarvek_term(dos file_time "date")
tarvek_term(dos checked " and read back as written")
tarvek_term(dos not_a_file " (a device: NUL, CON, PRN, AUX, a COM port; CON never waits for the keyboard)")
tarvek_term(dos cannot_open " or has the read-only attribute (ATTRIB~-R clears it)")
tarvek_term(dos unshown_write ", or it did not read back as written")
tarvek_term(dos close_reports "")
tarvek_term(dos damaged_advice [=[Run TARVEK again: "TARVEK successful." means the plot is fixed now.  If it says the plot is not fixable, "A damaged header" below says how to look at its first 14 bytes and how to put Quattro's header back.  In DOSBox, on a full disk of the computer it runs on, the plot keeps Quattro's header though the line is said: TARVEK cannot read it back.]=])

tarvek_term(readme status "Exit status")
tarvek_term(readme system "the system")
tarvek_term(readme System "The system")
tarvek_term(readme folder "directory")
tarvek_term(readme file_time "modification time")
tarvek_term(readme checked " (and the flush on Windows, the read-back on DOS, after it agreed)")
tarvek_term(readme not_a_file "")
tarvek_term(readme cannot_open ", has no write permission or the read-only attribute")
tarvek_term(readme unshown_write ", or could not show it in the file (a failed flush on Windows, a header that does not read back on DOS)")
tarvek_term(readme close_reports " (NFS and FUSE report a failed write-back there)")
tarvek_term(readme damaged_advice "${posix_damaged_advice}  On Windows and DOS, the zip's read-me says how.")

# The words of message NAME in the document kind TERMS, on one line, two
# blanks after a sentence.
function(tarvek_meaning variable name terms)
    set(text "${tarvek_meaning_${name}}")
    while(text MATCHES "@([A-Za-z_]+)@")
        set(term ${CMAKE_MATCH_1})
        if(NOT DEFINED tarvek_term_${terms}_${term})
            message(FATAL_ERROR "packaging/messages.cmake: ${terms} has no term ${term}")
        endif()
        string(REPLACE "@${term}@" "${tarvek_term_${terms}_${term}}" text "${text}")
    endwhile()
    string(REGEX REPLACE "[ \n]+" " " text "${text}")
    string(REGEX REPLACE "([.]\"?) ([A-Z\"])" "\\1  \\2" text "${text}")
    string(STRIP "${text}" text)
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The exit status of message NAME, as tarvek_read_messages found it.
function(tarvek_status variable name)
    set(${variable} ${tarvek_outcome_status_${name}} PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# The messages' bytes, as the compiler reads src/tarvek.h (the file HEADER).
#
# packaging/print-outcomes.cpp, built and run on the build machine, prints
# the core's table of outcomes.  Sets tarvek_said_NAME for each message, in
# the escaped form README.md shows (\a the bell, \n a line end, FILE the
# name), and tarvek_said_names to the messages in the table's order; a
# message that another outcome before it says too (write_refused says what
# write_undone says) is that one and is not named twice.  Its exit status
# is tarvek_status's.
#
# The build machine's C++ compiler is TARVEK_HOST_CXX when it is set, the
# project's compiler when the build is not a cross build, and otherwise
# the first of c++, g++ and clang++ on the PATH.
function(tarvek_read_messages header)
    get_property(printed GLOBAL PROPERTY tarvek_printed_outcomes)
    if(NOT printed)
        if(TARVEK_HOST_CXX)
            set(compiler ${TARVEK_HOST_CXX})
        elseif(CMAKE_CXX_COMPILER AND NOT CMAKE_CROSSCOMPILING)
            set(compiler ${CMAKE_CXX_COMPILER})
        else()
            find_program(tarvek_host_compiler NAMES c++ g++ clang++ NO_CACHE)
            set(compiler ${tarvek_host_compiler})
        endif()
        if(NOT compiler)
            message(FATAL_ERROR "packaging/messages.cmake: no C++ compiler of the build machine to read src/tarvek.h with (set TARVEK_HOST_CXX)")
        endif()
        if(DEFINED ENV{TMPDIR})
            set(temporary $ENV{TMPDIR})
        else()
            set(temporary /tmp)
        endif()
        string(RANDOM LENGTH 12 unique)
        set(work ${temporary}/tarvek-outcomes-${unique})
        file(MAKE_DIRECTORY ${work})
        get_filename_component(source ${header} DIRECTORY)
        execute_process(
            COMMAND ${compiler} -std=c++17 -I${source}
                    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/print-outcomes.cpp -o ${work}/print-outcomes
            RESULT_VARIABLE built ERROR_VARIABLE build_errors OUTPUT_QUIET)
        if(built EQUAL 0)
            execute_process(COMMAND ${work}/print-outcomes
                            RESULT_VARIABLE ran OUTPUT_VARIABLE printed ERROR_VARIABLE run_errors)
        endif()
        file(REMOVE_RECURSE ${work})
        if(NOT built EQUAL 0)
            message(FATAL_ERROR "packaging/messages.cmake: ${compiler} could not build packaging/print-outcomes.cpp:\n${build_errors}")
        endif()
        if(NOT ran EQUAL 0)
            message(FATAL_ERROR "packaging/messages.cmake: packaging/print-outcomes.cpp failed:\n${run_errors}")
        endif()
        set_property(GLOBAL PROPERTY tarvek_printed_outcomes "${printed}")
    endif()
    cmake_language(EVAL CODE "${printed}")
    set(names)
    foreach(name IN LISTS tarvek_outcomes)
        set(said "${tarvek_outcome_said_${name}}")
        set(tarvek_outcome_status_${name} ${tarvek_outcome_status_${name}} PARENT_SCOPE)
        set(new TRUE)
        foreach(earlier IN LISTS names)
            if(said STREQUAL tarvek_outcome_said_${earlier})
                set(new FALSE)
            endif()
        endforeach()
        if(new)
            list(APPEND names ${name})
            set(tarvek_said_${name} "${said}" PARENT_SCOPE)
        endif()
    endforeach()
    set(tarvek_said_names ${names} PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------
# How each kind of document shows a message.

# The lines of a message on the screen of a text: each line as the program
# writes it, the bell as (bell) where it rings and a line it leaves empty
# as (empty line).  Sets the list VARIABLE, whose items must be read with
# tarvek_item: a line's ; is \1.
function(tarvek_shown_lines variable said)
    string(ASCII 1 semicolon)
    string(REPLACE ";" "${semicolon}" said "${said}")
    string(REGEX REPLACE "\\\\n$" "" said "${said}")
    string(REPLACE "\\n" ";" lines "${said}")
    set(shown)
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            set(line "(empty line)")
        endif()
        string(REGEX REPLACE "^\\\\a(.)" "(bell) \\1" line "${line}")
        string(REGEX REPLACE "(.)\\\\a$" "\\1 (bell)" line "${line}")
        string(REPLACE "\\a" "(bell)" line "${line}")
        list(APPEND shown "${line}")
    endforeach()
    set(${variable} "${shown}" PARENT_SCOPE)
endfunction()

# The same lines as one text, each after INDENT and ended.
function(tarvek_shown_text variable said indent)
    tarvek_shown_lines(lines "${said}")
    string(ASCII 1 semicolon)
    set(text "")
    foreach(line IN LISTS lines)
        string(REPLACE "${semicolon}" ";" line "${line}")
        string(APPEND text "${indent}${line}\n")
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# TEXT filled into lines of at most WIDTH columns, each after INDENT; two
# blanks in TEXT stay two.
function(tarvek_fill variable text indent width)
    string(ASCII 1 semicolon)
    string(ASCII 2 wide)
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "  " " ${wide}" text "${text}")
    string(REGEX MATCHALL "[^ ]+" words "${text}")
    set(filled "")
    set(line "")
    foreach(word IN LISTS words)
        set(blank " ")
        if(word MATCHES "^${wide}")
            set(blank "  ")
            string(REPLACE "${wide}" "" word "${word}")
        endif()
        string(REPLACE "${semicolon}" ";" word "${word}")
        string(REPLACE "~" " " word "${word}")
        set(candidate "${line}${blank}${word}")
        string(LENGTH "${candidate}" length)
        if(line STREQUAL "" OR length GREATER width)
            if(NOT line STREQUAL "")
                string(APPEND filled "${line}\n")
            endif()
            set(candidate "${indent}${word}")
        endif()
        set(line "${candidate}")
    endforeach()
    string(APPEND filled "${line}\n")
    set(${variable} "${filled}" PARENT_SCOPE)
endfunction()

# The messages of a plain-text read-me (TERMS: linux, windows or dos): each
# message line by line, its meaning and exit status below it.
function(tarvek_messages_text variable header terms)
    tarvek_read_messages(${header})
    set(intro "Each message is shown line by line as tarvek writes it: (bell) is where the terminal bell rings, the byte 7, and (empty line) a line left empty.  FILE is the name as it was given.")
    if(terms STREQUAL "dos")
        string(REPLACE "tarvek" "TARVEK" intro "${intro}")
    endif()
    tarvek_fill(text "${intro}" "" 74)
    foreach(name IN LISTS tarvek_said_names)
        tarvek_shown_text(shown "${tarvek_said_${name}}" "    ")
        string(APPEND text "\n${shown}")
        tarvek_meaning(meaning ${name} ${terms})
        tarvek_status(status ${name})
        set(status_word "${tarvek_term_${terms}_status}")
        if(terms STREQUAL "dos")
            string(REPLACE "tarvek" "TARVEK" meaning "${meaning}")
        endif()
        tarvek_fill(filled "${meaning}  ${status_word} ${status}." "        " 74)
        string(APPEND text "${filled}")
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The same for the manual, in roff, with the Linux terms: each message as a
# display, its meaning indented below it.
function(tarvek_messages_roff variable header)
    tarvek_read_messages(${header})
    # Left-adjusted: a long command in a meaning is never spread.
    set(text ".ad l\n")
    foreach(name IN LISTS tarvek_said_names)
        tarvek_shown_text(shown "${tarvek_said_${name}}" "")
        string(REPLACE "\\" "\\e" shown "${shown}")
        string(REPLACE "-" "\\-" shown "${shown}")
        string(REPLACE "(bell)" "\\fI(bell)\\fP" shown "${shown}")
        string(REPLACE "(empty line)" "\\fI(empty line)\\fP" shown "${shown}")
        string(REPLACE "FILE" "\\fIfile\\fP" shown "${shown}")
        string(APPEND text ".PP\n.EX\n${shown}.EE\n.RS\n")
        tarvek_meaning(meaning ${name} linux)
        tarvek_status(status ${name})
        string(REPLACE "\\" "\\e" meaning "${meaning}")
        string(REPLACE "-" "\\-" meaning "${meaning}")
        string(REPLACE "'" "\\(aq" meaning "${meaning}")
        # One sentence a line, as roff wants it; FILE is the argument.
        string(REGEX REPLACE "\\.  " ".\n" meaning "${meaning}")
        string(REGEX REPLACE "(^|[ (=~])FILE([ ,.;:)~]|$)" "\\1\\\\fIfile\\\\fP\\2" meaning "${meaning}")
        string(REPLACE "~" "\\ " meaning "${meaning}")
        string(APPEND text "${meaning}\nExit status ${status}.\n.RE\n")
    endforeach()
    string(APPEND text ".ad\n")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# README.md's table of messages, a short row for each: its few words, its
# bytes and its exit status; then what each means, filled to 100 columns.
function(tarvek_messages_markdown variable header)
    tarvek_read_messages(${header})
    set(text "| Situation | Standard output | Exit status |\n|---|---|---|\n")
    set(meanings "")
    foreach(name IN LISTS tarvek_said_names)
        tarvek_status(status ${name})
        set(summary "${tarvek_summary_${name}}")
        string(APPEND text "| ${summary} | `${tarvek_said_${name}}` | ${status} |\n")
        tarvek_meaning(meaning ${name} readme)
        tarvek_fill(filled "- **${summary}.** ${meaning}" "  " 100)
        string(REGEX REPLACE "^  " "" filled "${filled}")
        string(APPEND meanings "${filled}")
    endforeach()
    set(${variable} "${text}\n${meanings}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED SHOW)
    set(header ${CMAKE_CURRENT_LIST_DIR}/../src/tarvek.h)
    if(SHOW STREQUAL "markdown")
        tarvek_messages_markdown(text ${header})
    elseif(SHOW STREQUAL "roff")
        tarvek_messages_roff(text ${header})
    else()
        tarvek_messages_text(text ${header} ${TERMS})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
endif()
