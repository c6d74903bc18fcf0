// tarvek on the Windows console: the plot through the Win32 file calls on
// its name in UTF-16, the messages through the C runtime's text mode.
//
// The name is taken from wmain() as the system holds it, so every name
// the file system can hold opens exactly that file: the char arguments of
// main() are in the ANSI code page, where a name outside it becomes '?' or
// a "best fit" look-alike (s.prn for ŝ.prn), and another file is opened.
#include <cstdio>
#include <string>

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

    static int read_byte(plot file)
    {
        unsigned char byte = 0;
        DWORD got = 0;
        if (ReadFile(file, &byte, 1, &got, nullptr) == 0)
            return tarvek::unreadable;
        return got == 1 ? byte : tarvek::end_of_plot;
    }

    static bool rewind(plot file)
    {
        return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0;
    }

    static bool write_header(plot file, const decltype(tarvek::fixed_header)& header)
    {
        DWORD written = 0;
        return WriteFile(file, header.data(), static_cast<DWORD>(header.size()), &written,
                         nullptr) != 0 &&
               written == header.size();
    }

    static bool close(plot file) { return CloseHandle(file) != 0; }

    static void say(const char* text) { static_cast<void>(std::fputs(text, stdout)); }

    // On a console the name is shown as typed through the console's own
    // UTF-16 call, whatever its code page, which stays as it was; into a
    // file or a pipe it goes as UTF-8.
    static void say_name(const wchar_t* name)
    {
        const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        const std::wstring wide(name);
        if (GetConsoleMode(console, &mode) != 0) {
            static_cast<void>(std::fflush(stdout));
            DWORD written = 0;
            static_cast<void>(WriteConsoleW(console, wide.data(),
                                            static_cast<DWORD>(wide.size()), &written, nullptr));
            return;
        }
        const int length = static_cast<int>(wide.size());
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(bytes), '\0');
        static_cast<void>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(),
                                              bytes, nullptr, nullptr));
        static_cast<void>(std::fwrite(utf8.data(), 1, utf8.size(), stdout));
    }
};

}  // namespace

// cppcheck-suppress unusedFunction ; the runtime's entry point
int wmain(int argc, wchar_t* argv[])
{
    return tarvek::fix_plot<windows>(argc < 2 ? nullptr : argv[1]);
}
