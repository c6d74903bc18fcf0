# Windows console build, 32-bit x86, with Debian's mingw-w64, for the old
# machines that still run Quattro: Windows XP and later.  mingw-w64's
# default asks the loader for Windows 4.0 or later, and the program imports
# only what XP's KERNEL32.DLL and msvcrt.dll export (tests/windows/windows_xp.cmake
# holds it to both).  Tested under Wine (wine32).
include(${CMAKE_CURRENT_LIST_DIR}/common-windows.cmake)
