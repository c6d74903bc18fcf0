// tarvek on MS-DOS, as a .COM program: the plot, the console and the exit
// through DOS's own int 21h calls; no C library is linked.
//
// Built with the host's g++ in 16-bit mode (cmake/toolchains/dos.cmake),
// which emits 32-bit instructions with size prefixes: a 386 or later runs
// it, and the start-up below makes sure of that first.  A .COM gets one 64 KiB segment
// for code, data and stack, and DS holds the program segment prefix, whose
// command tail is split here.
//
// DOS writes bytes as they are: the line end is CR LF in the texts.
#define TARVEK_LINE_END "\r\n"  // NOLINT(cppcoreguidelines-macro-usage): joined to literals
#include "tarvek.h"
#include "dos_tail.h"

// The program segment prefix, at offset 0 of the program's segment.
extern "C" const dos_tail::program_segment_prefix psp;

namespace {

// The DOS functions used: AH, and AL where it chooses a variant.
enum dos_function : unsigned short {
    get_attributes = 0x4300,
    open_for_reading_and_writing = 0x3D02,
    duplicate_handle = 0x4500,
    close_handle = 0x3E00,
    read_handle = 0x3F00,
    write_handle = 0x4000,
    seek_from_start = 0x4200,
    get_device_information = 0x4400,
    exit_with_status = 0x4C00,
};
constexpr unsigned short read_only_attribute = 0x01;
constexpr unsigned short is_a_device = 0x80;  // in the device information
// Standard input, output, error, AUX and PRN: DOS opens them for every
// program, and a parent may have closed any of them.
constexpr unsigned short last_standard_handle = 4;

// One DOS call, in the three shapes the program needs, so that no
// register is loaded that DOS does not read.  Each is false when DOS sets
// the carry flag to report a failure, and inlined: a call would cost more
// than the few instructions around an int 21h.
//
// The function goes into AX inside the asm: the compiler would load it as
// a 32-bit constant, which in 16-bit code takes a prefix and two bytes
// more.  An address goes into DX whole: it is an offset within the
// program's one segment, which DOS takes from the lower half.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): an asm template is a literal
#define TARVEK_INT21 "movw %[function], %%ax\n\tint $0x21"

// BX in; AX and DX out.
template <dos_function function>
[[gnu::always_inline]] inline bool int21(unsigned short bx, unsigned short& ax,
                                         unsigned short& dx)
{
    bool failed = false;
    asm volatile(TARVEK_INT21
                 : "=a"(ax), "=d"(dx), "=@ccc"(failed)
                 : [function] "i"(function), "b"(bx)
                 : "cx", "memory");
    return !failed;
}

template <dos_function function>
[[gnu::always_inline]] inline bool int21(unsigned short bx)
{
    unsigned short ax = 0;
    unsigned short dx = 0;
    return int21<function>(bx, ax, dx);
}

// A name in DX in; AX and CX out.
template <dos_function function>
[[gnu::always_inline]] inline bool int21_on_name(const char* name, unsigned short& ax,
                                                 unsigned short& cx)
{
    bool failed = false;
    asm volatile(TARVEK_INT21
                 : "=a"(ax), "=c"(cx), "=@ccc"(failed)
                 : [function] "i"(function), "d"(name)
                 : "bx", "memory");
    return !failed;
}

// BX, CX and a buffer in DX in; AX out.
template <dos_function function>
[[gnu::always_inline]] inline bool int21_on_bytes(unsigned short bx, unsigned short cx,
                                                  const void* bytes, unsigned short& ax)
{
    bool failed = false;
    asm volatile(TARVEK_INT21
                 : "=a"(ax), "=@ccc"(failed)
                 : [function] "i"(function), "b"(bx), "c"(cx), "d"(bytes)
                 : "memory");
    return !failed;
}
#undef TARVEK_INT21

constexpr unsigned short standard_output = 1;

struct dos {
    using plot = unsigned short;
    using name_char = char;
    static constexpr plot no_plot = 0xFFFF;

    static plot open_for_update(const char* name)
    {
        // Not every DOS refuses to write a read-only file (DOSBox does not
        // on a FAT image), so the attribute is asked first.  A device has
        // no read-only one, and goes on to be opened and rejected as a
        // device.
        unsigned short handle = 0;
        unsigned short attributes = 0;
        if (int21_on_name<get_attributes>(name, handle, attributes) &&
            (attributes & read_only_attribute) != 0)
            return no_plot;
        // 3Dh with access 2, read and write: the file must exist; DOS never
        // creates or truncates it.
        if (!int21_on_name<open_for_reading_and_writing>(name, handle, attributes))
            return no_plot;
        return above_standard_handles(handle);
    }

    // DOS gives the lowest free handle: with a standard one closed by the
    // parent, the plot would be standard output or the printer.  The plot
    // climbs past them by duplicates; each low one is closed only once the
    // climb is over, so that none is handed out twice on the way.
    // NOLINTNEXTLINE(misc-no-recursion): five deep at most
    static plot above_standard_handles(plot handle)
    {
        if (handle > last_standard_handle)
            return handle;  // no_plot too
        unsigned short duplicate = 0;
        unsigned short unused = 0;
        const plot higher = above_standard_handles(
            int21<duplicate_handle>(handle, duplicate, unused) ? duplicate : no_plot);
        static_cast<void>(int21<close_handle>(handle));
        return higher;
    }

    // IOCTL 4400h: bit 7 of the device information marks NUL, CON, PRN,
    // AUX and the COM ports.  CON must never be read: it would wait for
    // the keyboard.  A short file shows itself in the read.
    static tarvek::plot_kind examine(plot handle)
    {
        unsigned short unused = 0;
        unsigned short information = 0;
        if (!int21<get_device_information>(handle, unused, information))
            return tarvek::plot_kind::unexaminable;
        return (information & is_a_device) != 0 ? tarvek::plot_kind::not_a_file
                                                 : tarvek::plot_kind::disk_file;
    }

    // A handle just opened is at offset 0.
    static int read_header(plot handle, tarvek::header& bytes)
    {
        unsigned short got = 0;
        // cppcheck-suppress ctuuninitvar ; the bytes are what DOS fills in
        if (!int21_on_bytes<read_handle>(handle, tarvek::header_size, bytes.data(), got))
            return tarvek::unreadable;
        return got;
    }

    // DOSBox writes a mounted host folder through the host's buffered
    // calls and drops their errors: a write that the host refused, on a
    // full disk or part-way, still reports every byte written.  The seek
    // flushes DOSBox's buffer and, when that fails, moves to the end, so
    // the read finds nothing.  Once only: a second seek, or a reopen,
    // would read the host's cache, which holds the refused bytes.
    static int read_back(plot handle, tarvek::header& bytes)
    {
        return rewind(handle) ? read_header(handle, bytes) : tarvek::unreadable;
    }

    // DOS has no flush that reaches the host's file: the read-back is the
    // check.
    static bool flush(plot /*handle*/) { return true; }

    static bool rewind(plot handle)
    {
        unsigned short unused = 0;
        return int21_on_bytes<seek_from_start>(handle, 0, nullptr, unused);
    }

    // DOS transfers nothing when it sets the carry flag; a full disk shows
    // as fewer bytes written.  The count is never 0, which would truncate.
    [[gnu::noinline]] static tarvek::size_t write_at_start(plot handle, const unsigned char* bytes,
                                                           tarvek::size_t count)
    {
        unsigned short written = 0;
        if (!rewind(handle))
            return 0;
        if (!int21_on_bytes<write_handle>(handle, static_cast<unsigned short>(count), bytes,
                                          written))
            return 0;
        return written;
    }

    static bool close(plot handle) { return int21<close_handle>(handle); }

    static void say(const tarvek::message& message, const char* name)
    {
        write_text(message.before_name);
        write_text(name);
        write_text(message.after_name);
    }

    [[gnu::noinline]] static void write_text(const char* text)
    {
        if (text == nullptr)
            return;
        unsigned short length = 0;
        while (text[length] != '\0')
            ++length;
        unsigned short written = 0;
        static_cast<void>(int21_on_bytes<write_handle>(standard_output, length, text, written));
    }
};

}  // namespace

extern "C" [[noreturn]] void dos_main()
{
    char argument[dos_tail::tail_capacity];
    const bool named = dos_tail::first_argument<psp>(argument);
    const int status = tarvek::fix_plot<dos>(named ? argument : nullptr);
    // AL holds the status.
    asm volatile("int $0x21" : : "a"(exit_with_status | static_cast<unsigned short>(status)));
    __builtin_unreachable();
}

// The entry, at offset 100h, which the linker script puts first.  Until
// the processor is known to be a 386 or later, only 8086 instructions run:
// on an 8086 or 8088 the top four bits of FLAGS cannot be cleared, on a 286
// in real mode they cannot be set, and on either the first 32-bit
// instruction would crash the machine.  The flags are put back as they
// were before the 386 code starts.  The stack pointer's upper half is left
// over from whatever ran before us; the compiled code addresses the stack
// through all 32 bits of it.
asm(".pushsection .text.start, \"ax\", @progbits\n"
    ".globl _start\n"
    "_start:\n"
    "    pushfw\n"              // kept for the 386, put back below
    "    pushfw\n"
    "    popw %ax\n"
    "    and $0x0f, %ah\n"      // try to clear bits 12 to 15
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    test $0x80, %ah\n"     // bit 15 still set: an 8086 or 8088
    "    jnz .Lbefore_386\n"
    "    or $0x70, %ah\n"       // try to set bits 12 to 14
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    popfw\n"
    "    test $0x70, %ah\n"     // all still clear: a 286
    "    jz .Lneeds_386\n"
    "    movzwl %sp, %esp\n"
    "    calll dos_main\n"
    ".Lbefore_386:\n"
    "    popfw\n"
    ".Lneeds_386:\n"
    "    mov $.Lneeds_386_text, %dx\n"
    "    mov $0x09, %ah\n"
    "    int $0x21\n"
    "    mov $0x4c01, %ax\n"
    "    int $0x21\n"
    ".Lneeds_386_text:\n"
    "    .ascii \"TARVEK needs a 386 or later.\\r\\n$\"\n"
    ".popsection\n");
