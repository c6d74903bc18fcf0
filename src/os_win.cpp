// tarvek on the Windows console: the plot through the Win32 file calls on
// its name in UTF-16, the messages through the C runtime's text mode.
//
// The name is taken from wmain() as the system holds it, so every name
// the file system can hold opens exactly that file: the char arguments of
// main() are in the ANSI code page, where a name outside it becomes '?' or
// a "best fit" look-alike (s.prn for ŝ.prn), and another file is opened.
#include <cstdio>
#include <cwchar>

#include <windows.h>

#include "tarvek.h"

// The name goes to the open as it was typed: the runtime's start-up must
// not expand * and ? in it, whichever way the toolchain was configured.
extern "C" {
int _dowildcard = 0;  // NOLINT: the runtime's own name
}

namespace {

struct windows {
    using plot = HANDLE;
    using name_char = wchar_t;
    static inline const plot no_plot = INVALID_HANDLE_VALUE;

    // NUL, CON, AUX and the COM ports are character devices, pipes are
    // pipes; only a disk file is read.
    static bool is_disk_file(plot file) { return GetFileType(file) == FILE_TYPE_DISK; }

    static plot open_for_update(const wchar_t* name)
    {
        // What fopen(name, "r+b") asks for: an existing file, others may
        // read and write it meanwhile; nothing is created or truncated.
        constexpr DWORD others_may = FILE_SHARE_READ | FILE_SHARE_WRITE;
        const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, others_may, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        // CON opens for reading or for writing, never both; it is still a
        // device, to be rejected as one.  A disk file that opens only for
        // reading is read-only: that one cannot be opened.
        const HANDLE device = CreateFileW(name, GENERIC_READ, others_may, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device != INVALID_HANDLE_VALUE && is_disk_file(device)) {
            static_cast<void>(CloseHandle(device));
            return INVALID_HANDLE_VALUE;
        }
        return device;
    }

    static tarvek::plot_kind examine(plot file)
    {
        const DWORD type = GetFileType(file);
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
            return tarvek::plot_kind::unexaminable;
        if (type != FILE_TYPE_DISK)
            return tarvek::plot_kind::not_a_file;
        LARGE_INTEGER size = {};
        if (GetFileSizeEx(file, &size) == 0)
            return tarvek::plot_kind::unexaminable;
        return size.QuadPart < static_cast<LONGLONG>(tarvek::header_size)
                   ? tarvek::plot_kind::too_short
                   : tarvek::plot_kind::disk_file;
    }

    // Reads and writes name their offset, as pread and pwrite do: no seek.
    static OVERLAPPED at_offset(tarvek::size_t offset)
    {
        OVERLAPPED where = {};
        where.Offset = static_cast<DWORD>(offset);
        return where;
    }

    static int read_header(plot file, tarvek::header& bytes)
    {
        tarvek::size_t got = 0;
        while (got < tarvek::header_size) {
            OVERLAPPED where = at_offset(got);
            DWORD read_now = 0;
            if (ReadFile(file, bytes.data() + got, static_cast<DWORD>(tarvek::header_size - got),
                         &read_now, &where) == 0)
                return GetLastError() == ERROR_HANDLE_EOF ? static_cast<int>(got)
                                                          : tarvek::unreadable;
            if (read_now == 0)
                break;
            got += read_now;
        }
        return static_cast<int>(got);
    }

    static tarvek::size_t write_at_start(plot file, const unsigned char* bytes,
                                         tarvek::size_t count)
    {
        tarvek::size_t went_out = 0;
        while (went_out < count) {
            OVERLAPPED where = at_offset(went_out);
            DWORD written = 0;
            const BOOL done = WriteFile(file, bytes + went_out,
                                        static_cast<DWORD>(count - went_out), &written, &where);
            went_out += written;
            if (done == 0 || written == 0)
                break;
        }
        return went_out;
    }

    static bool close(plot file) { return CloseHandle(file) != 0; }

    static void say(const tarvek::message& message, const wchar_t* name)
    {
        say_text(message.before_name);
        if (name != nullptr)
            say_name(name);
        say_text(message.after_name);
    }

    static void say_text(const char* text)
    {
        if (text != nullptr)
            static_cast<void>(std::fputs(text, stdout));
    }

    // On a console the name is shown as typed through the console's own
    // UTF-16 call, whatever its code page, which stays as it was; into a
    // file or a pipe it goes as UTF-8.  A name is never longer than the
    // command line, at most 32767 units, each of them at most three bytes
    // of UTF-8.
    static void say_name(const wchar_t* name)
    {
        const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
        const auto length = static_cast<int>(std::wcslen(name));
        DWORD mode = 0;
        if (GetConsoleMode(console, &mode) != 0) {
            static_cast<void>(std::fflush(stdout));
            DWORD written = 0;
            static_cast<void>(WriteConsoleW(console, name, static_cast<DWORD>(length), &written,
                                            nullptr));
            return;
        }
        char utf8[3 * 32768];
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, length, utf8,
                                              static_cast<int>(sizeof utf8), nullptr, nullptr);
        if (bytes > 0)
            static_cast<void>(std::fwrite(utf8, 1, static_cast<std::size_t>(bytes), stdout));
    }
};

}  // namespace

// cppcheck-suppress unusedFunction ; the runtime's entry point
int wmain(int argc, wchar_t* argv[])
{
    return tarvek::fix_plot<windows>(argc < 2 ? nullptr : argv[1]);
}
