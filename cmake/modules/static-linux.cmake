# A static program needs nothing of the system but the kernel, so it runs
# on any Linux the C library supports, in an empty root too.  Every
# program of the build is linked so, the suite's too, which then runs
# under an emulator with no foreign C library at hand.  No Debian build
# flags reach the program, so it gets their hardening here: a static PIE
# where the C library has the start-up code for one (rcrt1.o), stack
# protector, _FORTIFY_SOURCE and read-only relocations bound at start-up.
#
#   static_linux(OPTIONS library [HARDEN program] [EXCEPT target...])
#
# Every target that links the interface library OPTIONS is linked so with
# glibc, but those after EXCEPT, which link a C library their own way
# (link_with_musl of cmake/modules/musl.cmake).  HARDEN names the program
# that is compiled with the hardening too; the suite is not, as
# _FORTIFY_SOURCE needs the optimizer, which the suite is built without.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

function(static_linux)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "OPTIONS;HARDEN" "EXCEPT")
    if(NOT TARGET "${arg_OPTIONS}" OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "static_linux(OPTIONS library [HARDEN program] [EXCEPT target...]): "
                            "OPTIONS names the interface library every program links")
    endif()
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("int main() { return 0; }" TARVEK_STATIC_PIE)
    set(static -static)
    if(TARVEK_STATIC_PIE)
        set(static -static-pie)
    endif()
    list(JOIN arg_EXCEPT "$<SEMICOLON>" except)
    target_link_options(${arg_OPTIONS} INTERFACE
                        "$<$<NOT:$<IN_LIST:$<TARGET_PROPERTY:NAME>,${except}>>:${static}>"
                        LINKER:-z,relro,-z,now)
    if(arg_HARDEN)
        target_compile_options(${arg_HARDEN} PRIVATE -fstack-protector-strong)
        target_compile_definitions(${arg_HARDEN} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
endfunction()
