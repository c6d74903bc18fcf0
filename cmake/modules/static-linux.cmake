# A static program needs nothing of the system but the kernel, so it runs
# on any Linux the C library supports, in an empty root too.  Every
# program of the build is linked so, the suite's too, which then runs
# under an emulator with no foreign C library at hand.  No Debian build
# flags reach the program, so it gets their hardening here: a static PIE
# where the C library has the start-up code for one (rcrt1.o), stack
# protector, _FORTIFY_SOURCE and read-only relocations bound at start-up.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
check_cxx_source_compiles("int main() { return 0; }" TARVEK_STATIC_PIE)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
# A program linked with musl (cmake/modules/musl.cmake) is linked as musl wants.
set(links_glibc "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TARVEK_C_LIBRARY>,musl>>")
if(TARVEK_STATIC_PIE)
    target_link_options(tarvek_options INTERFACE "$<${links_glibc}:-static-pie>")
else()
    target_link_options(tarvek_options INTERFACE "$<${links_glibc}:-static>")
endif()
target_link_options(tarvek_options INTERFACE LINKER:-z,relro,-z,now)
if(NOT TARVEK_MUSL)
    # _FORTIFY_SOURCE needs the optimizer, which the suite is built without.
    target_compile_options(tarvek PRIVATE -fstack-protector-strong)
    target_compile_definitions(tarvek PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
