# Windows console build, 64-bit x86, with Debian's mingw-w64, tested under
# Wine (wine64).
include(${CMAKE_CURRENT_LIST_DIR}/common-windows.cmake)
