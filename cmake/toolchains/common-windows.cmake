# What the toolchain files of the Windows console builds share: Debian's
# mingw-w64 for the processor the including file is named for
# (windows-PROCESSOR.cmake: x86_64 or i686, one package brings both), the
# programs run under Wine.
#
# The -posix compilers: with the win32 thread model g++ has no std::mutex,
# which GoogleTest needs.
get_filename_component(tarvek_windows ${CMAKE_PARENT_LIST_FILE} NAME_WE)
string(REGEX REPLACE "^windows-" "" tarvek_processor ${tarvek_windows})
set(tarvek_triplet ${tarvek_processor}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${tarvek_processor})
set(CMAKE_C_COMPILER ${tarvek_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarvek_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${tarvek_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${tarvek_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No DLL beside the programs: the C and C++ runtimes are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(WINE_PROGRAM wine)
if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
