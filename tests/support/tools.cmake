# tarvek_say_missing_tools(TOOL...): for each tool of tools.def named here
# that is not on this machine, says at configure time what will be skipped,
# since CTest prints no reason for a skipped test.
function(tarvek_say_missing_tools)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools.def entries REGEX "^TOOL\\(")
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "^TOOL\\(\"([^\"]+)\", \"([^\"]+)\", \"([^\"]+)\"\\)$" matched "${entry}")
        set(tool ${CMAKE_MATCH_1})
        if(NOT matched OR NOT tool IN_LIST ARGN)
            continue()
        endif()
        find_program(${tool}_program ${tool})
        if(NOT ${tool}_program)
            message(NOTICE "${tool} is not installed (Debian: ${CMAKE_MATCH_2}): ${CMAKE_MATCH_3} will be skipped")
        endif()
    endforeach()
endfunction()
