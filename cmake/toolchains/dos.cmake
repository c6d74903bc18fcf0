# MS-DOS .COM build with the host's g++ in 16-bit mode: no DOS C library
# is needed, since src/os_dos.cpp asks DOS itself for everything.  The
# program checks for a 386 first and needs one.
#
# g++, not clang: its 16-bit code is a fifth smaller here.  It keeps a
# frame pointer at -Os under -m16 unless told, and -malign-data=abi stops
# it aligning arrays to 32 bytes.  Without dominator optimizations and the
# coalescing of variables, and with the stack kept at 4-byte alignment, it
# makes fewer copies between registers and smaller stack frames: some 30
# bytes less.  Here, not in CMAKE_CXX_FLAGS, which would replace -m16.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# No C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -fomit-frame-pointer -malign-data=abi -fno-tree-dominator-opts -fno-tree-coalesce-vars -mpreferred-stack-boundary=2")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--build-id=none")
