# What every part of the release uses: commands that stop the release when
# they fail, saying which, the builds, and the texts and zips of the
# Windows and DOS archives.

# The documents' maker; the machines, the days of the versions and where
# the project lives.
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/documents.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/machines.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../modules/contact.cmake)

# A command as a shell would take it, for messages: words with blanks or
# shell characters quoted, and pipes between the commands of a pipeline.
function(command_text variable)
    set(text "")
    foreach(word IN LISTS ARGN)
        if(word STREQUAL "COMMAND")
            string(APPEND text " |")
            continue()
        endif()
        if(word STREQUAL "" OR word MATCHES "[] \t\"'`$&|<>(){}*?#~!\\[]")
            string(REPLACE "'" "'\\''" word "${word}")
            set(word "'${word}'")
        endif()
        string(APPEND text " ${word}")
    endforeach()
    string(STRIP "${text}" text)
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The release's words, on standard output: a step a line, numbered, and
# once a step is done what it made.  The tools' own output goes to the log
# release_log (build-release/release.log, set by cmake/release.cmake), and
# its tail is shown when a command fails; where no log is set (a script of
# its own that includes this file) it goes through as it is.
function(release_say text)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endfunction()

# release_step(TITLE): the next of release_step_count steps begins.  Any
# warning a command of it prints, in its log, is shown under its line: in
# the one line of release_warning_explained if that explains it, as it is
# if nothing does.
function(release_step title)
    get_property(done GLOBAL PROPERTY release_steps_done)
    math(EXPR done "${done} + 1")
    set_property(GLOBAL PROPERTY release_steps_done ${done})
    set_property(GLOBAL PROPERTY release_step_warnings "")
    set_property(GLOBAL PROPERTY release_step_explained "")
    release_say("[${done}/${release_step_count}] ${title}")
    file(APPEND ${release_log} "\n== [${done}/${release_step_count}] ${title}\n")
endfunction()

# release_warning_explained(WORDS EXPLANATION): a warning of the current
# step's tools that holds WORDS is expected, and shown once, as
# "  WORDS: EXPLANATION".
function(release_warning_explained words explanation)
    set_property(GLOBAL APPEND PROPERTY release_step_explained "${words}")
    set_property(GLOBAL PROPERTY "release_explained_${words}" "${explanation}")
endfunction()

# The warnings in OUTPUT, a command's, shown as release_step says.
function(release_show_warnings output)
    # CMake says what its warning is on the line after "CMake Warning:".
    string(REGEX REPLACE "CMake Warning[^\n]*:\n *" "CMake Warning: " output "${output}")
    string(REGEX MATCHALL "[^\n]*[Ww][Aa][Rr][Nn][Ii][Nn][Gg][^\n]*" lines "${output}")
    get_property(explained GLOBAL PROPERTY release_step_explained)
    get_property(shown GLOBAL PROPERTY release_step_warnings)
    foreach(line IN LISTS lines)
        set(said "    ${line}")
        foreach(words IN LISTS explained)
            string(FIND "${line}" "${words}" at)
            if(at GREATER -1)
                get_property(explanation GLOBAL PROPERTY "release_explained_${words}")
                set(said "    \"${words}\": ${explanation}")
                break()
            endif()
        endforeach()
        if(NOT said IN_LIST shown)
            list(APPEND shown "${said}")
            release_say("${said}")
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY release_step_warnings "${shown}")
endfunction()

# Runs a command, in the folder IN if given, its standard output into the
# file TO or the variable OUTPUT if given, and stops the release if it, or
# any command of a pipeline, fails:
#   run(COMMAND... [COMMAND COMMAND...] [IN folder] [TO file | OUTPUT variable])
function(run)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "IN;TO;OUTPUT" "")
    # Set here, or a caller's variables of the same names would be taken.
    set(folder)
    set(output)
    set(said)
    set(where "")
    if(arg_IN)
        set(folder WORKING_DIRECTORY ${arg_IN})
        set(where ", in ${arg_IN}")
    endif()
    if(release_log)
        set(output OUTPUT_VARIABLE said ERROR_VARIABLE said)
    endif()
    if(arg_TO)
        set(output OUTPUT_FILE ${arg_TO})
        if(release_log)
            list(APPEND output ERROR_VARIABLE said)
        endif()
    elseif(arg_OUTPUT)
        set(output OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(release_log)
            list(APPEND output ERROR_VARIABLE said)
        endif()
    endif()
    execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} ${folder} ${output} RESULTS_VARIABLE results)
    command_text(command ${arg_UNPARSED_ARGUMENTS})
    if(arg_TO)
        string(APPEND command " > ${arg_TO}")
    endif()
    if(release_log)
        file(APPEND ${release_log} "$ ${command}${where}\n${said}")
    endif()
    list(FILTER results EXCLUDE REGEX "^0$")
    list(JOIN results ", " failed)
    if(failed AND release_log)
        # The last lines of what the tools of this step said.
        execute_process(COMMAND tail -n 30 ${release_log} OUTPUT_VARIABLE tail)
        message(FATAL_ERROR "release: failed (${failed})${where}:\n  ${command}\n"
                            "The end of ${release_log}:\n${tail}")
    elseif(failed)
        message(FATAL_ERROR "release: failed (${failed})${where}:\n  ${command}")
    endif()
    if(release_log)
        release_show_warnings("${said}")
    endif()
    if(arg_OUTPUT)
        set(${arg_OUTPUT} "${text}" PARENT_SCOPE)
    endif()
endfunction()

# The environment every packaging tool runs in, into VARIABLE, as a
# command's first words: nothing of the builder's but PATH, the HOME
# given (so that no one's own settings of the tool are read), UTC, one
# locale, and the settings given after HOME (SOURCE_DATE_EPOCH=...).
function(release_environment variable home)
    set(${variable} env -i PATH=$ENV{PATH} HOME=${home} TZ=UTC LC_ALL=C.UTF-8 ${ARGN} PARENT_SCOPE)
endfunction()

# Builds the tree SOURCE in the folder BUILD, with the extra cmake
# arguments after them.  The compilers map SOURCE out of what they write
# (cmake/release/map-source.cmake, whatever its path holds); the DOS build
# (MAP_SOURCE OFF) keeps its toolchain's flags, since a flat binary holds
# no path anyway.
function(build_target source build)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "MAP_SOURCE" "")
    set(no_build_path -DCMAKE_PROJECT_INCLUDE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/map-source.cmake)
    if(DEFINED arg_MAP_SOURCE AND NOT arg_MAP_SOURCE)
        set(no_build_path)
    endif()
    run(${CMAKE_COMMAND} -S ${source} -B ${build} -DCMAKE_BUILD_TYPE=Release
        -DBUILD_TESTING=OFF ${no_build_path} ${arg_UNPARSED_ARGUMENTS})
    run(${CMAKE_COMMAND} --build ${build} --parallel)
endfunction()

# A text for DOS and Windows: CR LF line ends.
function(crlf from to)
    file(READ ${from} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${to} "${text}")
endfunction()

# The released machines as a read-me's table shows them, into VARIABLE: a
# line each, the machine by FIELD of cmake/modules/machines.cmake (NAME, the part
# of it after linux-, or RPM), its description and the oldest Linux it
# runs on; then, with UNAME, what uname -m says on each.
function(machines_text variable field)
    linux_machines_with(released RELEASED)
    set(text "")
    set(unames "")
    foreach(machine IN LISTS released)
        if(field STREQUAL "NAME")
            string(REGEX REPLACE "^linux-" "" shown ${machine})
        else()
            linux_machine_field(shown ${machine} ${field})
        endif()
        linux_machine_field(description ${machine} DESCRIPTION)
        linux_machine_field(kernel ${machine} KERNEL)
        string(LENGTH "${shown}" length)
        math(EXPR pad "9 - ${length}")
        string(REPEAT " " ${pad} blanks)
        string(APPEND text "    ${shown}${blanks}${description}; Linux ${kernel} or later\n")
        linux_machine_field(uname ${machine} UNAME)
        list(JOIN uname " or " uname)
        if(NOT uname STREQUAL shown)
            string(APPEND uname " (${shown})")
        endif()
        string(APPEND unames ", ${uname}")
    endforeach()
    string(REGEX REPLACE "^, " "" unames "${unames}")
    if("UNAME" IN_LIST ARGN)
        string(APPEND text "\nuname -m says which machine runs:\n${unames}.")
    endif()
    string(REGEX REPLACE "\n$" "" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# A read-me: the template FROM made into TO by tarvek_document
# (packaging/documents.cmake), with @version@, @archive_machines@ and
# @rpm_machines@ (the released machines of cmake/modules/machines.cmake)
# and any other @word@ the caller defines; TERMS (linux, windows or dos)
# chooses the signature's steps.
#   readme_text_lf(FROM TO VERSION [TERMS])
function(readme_text_lf from to version)
    machines_text(archive_machines NAME UNAME)
    machines_text(rpm_machines RPM)
    set(signature_kind linux)
    if(ARGV3 STREQUAL "windows" OR ARGV3 STREQUAL "dos")
        set(signature_kind windows)
    endif()
    tarvek_document(FROM ${from} TO ${to} SIGNATURE ${signature_kind})
endfunction()

# A read-me for DOS and Windows: the same, with CR LF line ends.
function(readme_text from to version)
    readme_text_lf(${from} ${to} ${version} ${ARGN})
    crlf(${to} ${to})
endfunction()

# The project's name and address, debian/copyright's Upstream-Contact in
# SOURCE, into VARIABLE; WANTED_FOR says what stops without it.
function(upstream_contact variable source wanted_for)
    file(STRINGS ${source}/debian/copyright contact REGEX "^Upstream-Contact: " LIMIT_COUNT 1)
    string(REGEX REPLACE "^Upstream-Contact: " "" contact "${contact}")
    if(NOT contact)
        message(FATAL_ERROR "release: debian/copyright names no Upstream-Contact for ${wanted_for}")
    endif()
    set(${variable} "${contact}" PARENT_SCOPE)
endfunction()

# debian/control's Description in SOURCE: its first line, capitalized as a
# package's summary is on the systems that show one (RPM, pacman), into
# SUMMARY, and the lines after it as they are into DESCRIPTION; WANTED_FOR
# says what stops without it.
function(package_description summary description source wanted_for)
    file(READ ${source}/debian/control control)
    if(NOT control MATCHES "\nDescription: ([^\n]+)\n(( [^\n]*\n)+)")
        message(FATAL_ERROR "release: debian/control has no Description for ${wanted_for}")
    endif()
    set(first_line "${CMAKE_MATCH_1}")
    set(${description} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    string(SUBSTRING "${first_line}" 0 1 first)
    string(SUBSTRING "${first_line}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    set(${summary} "${first}${rest}" PARENT_SCOPE)
endfunction()

# The THIRD-PARTY text TO of the program PROGRAM (its name in the archive)
# built in the folder BUILD, made from the link's map by
# packaging/third-party.cmake of SOURCE; LICENSE_NAME is the name of the
# archive's licence file.  The written offer of the C library's source
# names the address of debian/copyright's Upstream-Contact.
function(third_party_text)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;BUILD;PROGRAM;TO;VERSION;LICENSE_NAME" "")
    upstream_contact(contact ${arg_SOURCE} "the written offer")
    # With the list of the libraries beside the map, for release_sbom.
    run(${CMAKE_COMMAND} -DMAP=${arg_BUILD}/tarvek.map -DPROGRAM=${arg_PROGRAM} -DOUTPUT=${arg_TO}
        -DLIBRARIES=${arg_BUILD}/tarvek.map.libraries
        -DVERSION=${arg_VERSION} -DCONTACT=${contact} -DLICENSE_FILE=${arg_LICENSE_NAME}
        -P ${arg_SOURCE}/packaging/third-party.cmake TO /dev/null)
    if(NOT EXISTS ${arg_TO})
        message(FATAL_ERROR "release: ${arg_PROGRAM} links nothing from outside src/, yet its archive wants a THIRD-PARTY text")
    endif()
endfunction()

# A zip of a folder's files and folders, in name order, each dated EPOCH
# and with no owner or other extra field.  The folders have entries of
# their own, as DOS unzip tools expect.  Every member gets the same mode;
# KEEP_MODES keeps each one's own (a tree of sources, whose scripts run).
function(zip_folder folder archive epoch)
    cmake_parse_arguments(PARSE_ARGV 3 arg "KEEP_MODES" "" "")
    file(GLOB_RECURSE names LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
    list(SORT names)
    foreach(name IN LISTS names)
        if(NOT arg_KEEP_MODES)
            file(CHMOD ${folder}/${name} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                 DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                       WORLD_READ WORLD_EXECUTE)
        endif()
        run(touch -h -d @${epoch} ${folder}/${name})
    endforeach()
    run(zip -X -9 -q ${archive} ${names} IN ${folder})
endfunction()
