# The checks of the program's file that several builds make.

# tarvek_size_test(NAME LIMIT [STRIPPED] [IMPORTS DLL,...]): the program,
# stripped if asked, is at most LIMIT bytes (and imports those DLLs alone).
function(tarvek_size_test name limit)
    cmake_parse_arguments(PARSE_ARGV 2 arg "STRIPPED" "IMPORTS" "")
    set(options -DPROGRAM=$<TARGET_FILE:tarvek> -DLIMIT=${limit})
    if(arg_STRIPPED)
        list(APPEND options -DSTRIP=${CMAKE_STRIP})
    endif()
    if(arg_IMPORTS)
        list(APPEND options -DOBJDUMP=${CMAKE_OBJDUMP} -DIMPORTS=${arg_IMPORTS})
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${options}
                                  -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program_size.cmake)
endfunction()

# tarvek_image_test(NAME LIMIT_KIB [STRIPPED]): the memory the program's
# image asks for, as its headers say (stripped if asked), is at most
# LIMIT_KIB.
function(tarvek_image_test name limit_kib)
    cmake_parse_arguments(PARSE_ARGV 2 arg "STRIPPED" "" "")
    set(options -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:tarvek> -DLIMIT_KIB=${limit_kib})
    if(arg_STRIPPED)
        list(APPEND options -DSTRIP=${CMAKE_STRIP})
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${options}
                                  -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program_image.cmake)
endfunction()

# tarvek_notices_test([NOTHING_EXPECTED]): a program the release ships
# holds others' code only with its notice: every object its link took from
# outside src/ must belong to a library whose licence and notices
# packaging/third-party.cmake knows (or there is none).
function(tarvek_notices_test)
    cmake_parse_arguments(PARSE_ARGV 0 arg "NOTHING_EXPECTED" "" "")
    set(options -DMAP=$<TARGET_FILE_DIR:tarvek>/tarvek.map -DPROGRAM=$<TARGET_FILE_NAME:tarvek>)
    if(arg_NOTHING_EXPECTED)
        list(APPEND options -DNOTHING_EXPECTED=ON)
    else()
        list(APPEND options -DOUTPUT=$<TARGET_FILE_DIR:tarvek>/THIRD-PARTY)
    endif()
    add_test(NAME third_party_notices
             COMMAND ${CMAKE_COMMAND} ${options} -P ${PROJECT_SOURCE_DIR}/packaging/third-party.cmake)
endfunction()
