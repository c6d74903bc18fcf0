// tarvek on MS-DOS, as a .COM program: the plot, the console and the exit
// through DOS's own int 21h calls; no C library is linked.
//
// Built with the host's compilers in 16-bit mode (cmake/dos.cmake), which
// emit 32-bit instructions with size prefixes: a 386 or later runs it.  A
// .COM gets one 64 KiB segment for code, data and stack, and DS holds the
// program segment prefix, whose command tail the start-up splits here.
#include "tarvek.h"

namespace {

// The DOS functions used: AH, and AL where it chooses a variant.
enum dos_function : unsigned short {
    open_for_reading_and_writing = 0x3D02,
    close_handle = 0x3E00,
    read_handle = 0x3F00,
    write_handle = 0x4000,
    seek_from_start = 0x4200,
    get_device_information = 0x4400,
    exit_with_status = 0x4C00,
};
constexpr unsigned short is_a_device = 0x80;  // in the device information

// The program segment prefix holds the command tail: its length at 80h,
// its text from 81h, ended by a carriage return.
constexpr unsigned long tail_length_at = 0x80;
constexpr unsigned long tail_text_at = 0x81;
constexpr unsigned tail_capacity = 128;

struct registers {
    // cppcheck-suppress unusedStructMember ; read by DOS, through int21()
    unsigned short ax, bx, cx, dx;
};

// One DOS call; false when DOS sets the carry flag to report a failure.
bool int21(registers& r)
{
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(failed)
                 :
                 : "memory");
    return !failed;
}

// Every address is an offset within the program's one segment.
unsigned short offset_of(const void* p)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): DOS takes offsets
    return static_cast<unsigned short>(reinterpret_cast<unsigned long>(p));
}

constexpr unsigned short standard_output = 1;

void write_to(unsigned short handle, const char* bytes, unsigned short count)
{
    registers r = {write_handle, handle, count, offset_of(bytes)};
    static_cast<void>(int21(r));
}

struct dos {
    using plot = unsigned short;
    using name_char = char;
    static constexpr plot no_plot = 0xFFFF;

    static plot open_for_update(const char* name)
    {
        // 3Dh with access 2, read and write: the file must exist; DOS
        // refuses a read-only one and never creates or truncates.
        registers r = {open_for_reading_and_writing, 0, 0, offset_of(name)};
        return int21(r) ? r.ax : no_plot;
    }

    // IOCTL 4400h: bit 7 of the device information marks NUL, CON, PRN,
    // AUX and the COM ports.  CON must never be read: it would wait for
    // the keyboard.
    static bool is_disk_file(plot handle)
    {
        registers r = {get_device_information, handle, 0, 0};
        return int21(r) && (r.dx & is_a_device) == 0;
    }

    static int read_byte(plot handle)
    {
        unsigned char byte = 0;
        registers r = {read_handle, handle, 1, offset_of(&byte)};
        if (!int21(r))
            return tarvek::unreadable;
        return r.ax == 1 ? byte : tarvek::end_of_plot;
    }

    static bool rewind(plot handle)
    {
        registers r = {seek_from_start, handle, 0, 0};
        return int21(r) && r.ax == 0 && r.dx == 0;
    }

    static bool write_header(plot handle, const decltype(tarvek::fixed_header)& header)
    {
        registers r = {write_handle, handle, static_cast<unsigned short>(header.size()),
                       offset_of(header.data())};
        return int21(r) && r.ax == header.size();
    }

    static bool close(plot handle)
    {
        registers r = {close_handle, handle, 0, 0};
        return int21(r);
    }

    // DOS writes bytes as they are: the line end is CR LF by our hand.
    static void say(const char* text)
    {
        const char* start = text;
        for (const char* p = text;; ++p) {
            if (*p != '\n' && *p != '\0')
                continue;
            write_to(standard_output, start, static_cast<unsigned short>(p - start));
            if (*p == '\0')
                return;
            write_to(standard_output, "\r\n", 2);
            start = p + 1;
        }
    }
    static void say_name(const char* name) { say(name); }
};

// The first argument of the command tail, split as the DOS C start-up
// splits it: blanks and tabs separate, double quotes group and are
// removed, nothing is expanded.  False when there is none.
bool first_argument(char (&argument)[tail_capacity])
{
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr): the PSP is at offset 0
    const auto* const tail_length = reinterpret_cast<const unsigned char*>(tail_length_at);
    const char* tail = reinterpret_cast<const char*>(tail_text_at);
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    const char* const end = tail + (*tail_length < tail_capacity - 1 ? *tail_length : tail_capacity - 1);
    while (tail < end && (*tail == ' ' || *tail == '\t'))
        ++tail;
    if (tail == end || *tail == '\r')
        return false;
    bool quoted = false;
    char* out = argument;
    for (; tail < end && *tail != '\r'; ++tail) {
        if (*tail == '"')
            quoted = !quoted;
        else if (!quoted && (*tail == ' ' || *tail == '\t'))
            break;
        else
            *out++ = *tail;
    }
    *out = '\0';
    return true;
}

}  // namespace

extern "C" [[noreturn]] void dos_main()
{
    char argument[tail_capacity];
    const bool named = first_argument(argument);
    const int status = tarvek::fix_plot<dos>(named ? argument : nullptr);
    registers r = {static_cast<unsigned short>(exit_with_status | status), 0, 0, 0};
    static_cast<void>(int21(r));
    __builtin_unreachable();
}

// The entry, at offset 100h, which the linker script puts first.  The
// stack pointer's upper half is left over from whatever ran before us;
// the compiled code addresses the stack through all 32 bits of it.
asm(".section .text.start, \"ax\", @progbits\n"
    ".globl _start\n"
    "_start:\n"
    "    movzwl %sp, %esp\n"
    "    calll dos_main\n");
