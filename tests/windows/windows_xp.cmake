# Fails unless the 32-bit Windows PROGRAM loads on Windows XP, as far as
# its PE header tells: it asks for no Windows newer than 5.1 (XP), and it
# imports only functions that XP's KERNEL32.DLL and msvcrt.dll export,
# by name.  What XP's loader makes of the manifest is not shown here.
#
#   cmake -DPROGRAM=tarvek.exe -DOBJDUMP=i686-w64-mingw32-objdump -P tests/windows/windows_xp.cmake
cmake_minimum_required(VERSION 3.20)

# Each function here is one the program or its C runtime's start-up code
# imports, or one a console program's file layer is likely to take, and
# each is exported by the DLL of that name in Windows XP (KERNEL32 5.1,
# msvcrt 7.0).  A function outside the list must be looked up before it
# is added: Vista's GetFileInformationByHandleEx or GetTickCount64, say,
# would stop the program from loading there.
set(xp_KERNEL32.dll
    CloseHandle CreateFileW DeleteCriticalSection EnterCriticalSection ExitProcess
    FlushFileBuffers FreeLibrary GetCommandLineW GetConsoleMode GetConsoleOutputCP
    GetCurrentProcess GetCurrentProcessId GetCurrentThreadId GetFileAttributesW
    GetFileInformationByHandle GetFileSize GetFileSizeEx GetFileType GetLastError
    GetModuleHandleA GetModuleHandleW GetProcAddress GetStartupInfoA GetStartupInfoW
    GetStdHandle GetSystemTimeAsFileTime GetTickCount InitializeCriticalSection
    LeaveCriticalSection LoadLibraryA LoadLibraryW MultiByteToWideChar
    QueryPerformanceCounter RaiseException ReadFile SetFilePointer SetFilePointerEx
    SetLastError SetUnhandledExceptionFilter Sleep TerminateProcess TlsAlloc TlsFree
    TlsGetValue TlsSetValue UnhandledExceptionFilter VirtualProtect VirtualQuery
    WideCharToMultiByte WriteConsoleW WriteFile)
set(xp_msvcrt.dll
    __dllonexit __getmainargs __p__acmdln __p__commode
    __p__environ __p__fmode __p__wcmdln __p__wenviron __set_app_type __setusermatherr
    __wgetmainargs __winitenv _amsg_exit _cexit _commode _errno _fmode _fileno
    _initterm _iob _lock _onexit _setmode _unlock abort atexit calloc exit fflush
    fprintf fputc fputs free fwrite malloc memcmp memcpy memmove memset printf
    putchar puts realloc signal strerror strlen strncmp vfprintf wcslen)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
if(NOT headers MATCHES "Magic[ \t]+010b")
    message(FATAL_ERROR "${PROGRAM} is not a 32-bit (PE32) program")
endif()

set(faults)
# The loader refuses a program that asks for a newer subsystem; the
# system's version is said too, and held to the same.
foreach(field Subsystem OSystem)
    string(REGEX MATCH "Major${field}Version[ \t]+([0-9]+)" _ "${headers}")
    set(major ${CMAKE_MATCH_1})
    string(REGEX MATCH "Minor${field}Version[ \t]+([0-9]+)" _ "${headers}")
    set(minor ${CMAKE_MATCH_1})
    if(major STREQUAL "" OR minor STREQUAL "")
        list(APPEND faults "no ${field} version in the PE header")
    elseif(major GREATER 5 OR (major EQUAL 5 AND minor GREATER 1))
        list(APPEND faults "the PE header asks for ${field} version ${major}.${minor}, newer than XP's 5.1")
    endif()
    message(STATUS "${PROGRAM}: ${field} version ${major}.${minor}")
endforeach()

# objdump lists each DLL's imports under its name, one a line (hint and
# name, or an ordinal alone), up to a blank line.
string(REPLACE "\n" ";" lines "${headers}")
set(dll)
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
        set(dll ${CMAKE_MATCH_1})
        if(NOT DEFINED xp_${dll})
            list(APPEND faults "imports from ${dll}, which is not KERNEL32.dll or msvcrt.dll")
        endif()
    elseif(dll AND line MATCHES "^[ \t]*$")
        set(dll)
    elseif(dll AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_@]*)")
        set(function ${CMAKE_MATCH_2})
        math(EXPR count "${count} + 1")
        if(DEFINED xp_${dll} AND NOT function IN_LIST xp_${dll})
            list(APPEND faults "imports ${dll}!${function}, not known to be in Windows XP")
        endif()
    elseif(dll AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+<none>[ \t]+([0-9a-f]+)")
        list(APPEND faults "imports ${dll} by ordinal ${CMAKE_MATCH_1}, which differs between versions")
    endif()
endforeach()
if(count EQUAL 0)
    list(APPEND faults "no import could be read from ${OBJDUMP}'s listing")
endif()
if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "${PROGRAM} would not load on Windows XP:\n  ${faults}")
endif()
message(STATUS "${PROGRAM}: ${count} imports, every one in Windows XP's KERNEL32.dll and msvcrt.dll")
