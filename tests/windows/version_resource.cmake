# Reads the version resource back from a built Windows PROGRAM with WINDRES
# and fails unless the file's properties say what project() says: VERSION
# (as text and as four figures), DESCRIPTION, the product's name and the
# licence; and its manifest names the assembly tarvek of the same four
# figures.
#
#   cmake -DPROGRAM=tarvek.exe -DWINDRES=x86_64-w64-mingw32-windres
#         -DVERSION=1.0 -DDESCRIPTION="..." -P tests/windows/version_resource.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE resources
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${WINDRES} cannot read the resources of ${PROGRAM}")
endif()
if(NOT resources MATCHES "VERSIONINFO")
    message(FATAL_ERROR "${PROGRAM} has no version resource")
endif()

string(REPLACE "." ";" figures "${VERSION}")
list(LENGTH figures count)
while(count LESS 4)
    list(APPEND figures 0)
    math(EXPR count "${count} + 1")
endwhile()
list(JOIN figures "." dotted)
list(JOIN figures ", " figures)

set(faults)
foreach(wanted
        "FILEVERSION ${figures}\n" "PRODUCTVERSION ${figures}\n" "FILETYPE 0x1\n"
        "VALUE \"FileVersion\", \"${VERSION}\"\n" "VALUE \"ProductVersion\", \"${VERSION}\"\n"
        "VALUE \"ProductName\", \"tarvek\"\n" "VALUE \"OriginalFilename\", \"tarvek.exe\"\n"
        "VALUE \"FileDescription\", \"${DESCRIPTION}\"\n"
        "VALUE \"Translation\", 0x409, 1200\n"
        "<assemblyIdentity type=\"\"win32\"\" name=\"\"tarvek\"\" version=\"\"${dotted}\"\"/>")
    string(FIND "${resources}" "${wanted}" at)
    if(at EQUAL -1)
        string(STRIP "${wanted}" wanted)
        list(APPEND faults "${wanted}")
    endif()
endforeach()
if(NOT resources MATCHES "VALUE \"LegalCopyright\", \"Copyright [^\n\"]* The tarvek authors, MIT licence\"")
    list(APPEND faults "a LegalCopyright of the tarvek authors that names the MIT licence")
endif()
if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${PROGRAM}'s version resource or manifest lacks:\n  ${faults}\nIt holds:\n${resources}")
endif()
message(STATUS "${PROGRAM}: version ${VERSION} (${figures}), \"${DESCRIPTION}\", MIT")
