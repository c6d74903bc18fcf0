// tarvek on the Windows console: the plot through the Win32 file calls on
// its name in UTF-16, the messages through WriteFile, and on a console the
// name through WriteConsoleW.
//
// The name is taken in UTF-16 as the system holds it, so every name the
// file system can hold opens exactly that file: the char arguments of
// main() are in the ANSI code page, where a name outside it becomes '?' or
// a "best fit" look-alike (s.prn for ŝ.prn), and another file is opened.
#include <cstring>
#include <cwchar>

#include <windows.h>

#include "tarvek.h"

// msvcrt's splitting of the command line, which mingw-w64's headers do not
// declare: the count, the arguments and the environment it makes, and the
// heap mode of new (0: the default).
extern "C" {
struct msvcrt_startup {
    // cppcheck-suppress unusedStructMember ; msvcrt reads it
    int new_mode;
};
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): msvcrt's own name
int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment,
                           int expand_wildcards, msvcrt_startup* startup);
}

namespace {

// The name goes to the open as it was typed: * and ? in it are not
// expanded.
constexpr int wildcards_expanded = 0;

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

    // CloseHandle reports nothing of a write that the file system takes
    // into its cache and fails at write-back (a network redirector does
    // that): FlushFileBuffers does.
    static bool flush(plot file) { return FlushFileBuffers(file) != 0; }
    static int read_back(plot /*file*/, tarvek::header& /*bytes*/)
    {
        return tarvek::not_read_back;
    }

    static bool close(plot file) { return CloseHandle(file) != 0; }

    // On a console the name is shown as typed through the console's own
    // UTF-16 call, whatever its code page, which stays as it was, and each
    // text around it is said as a message without a name.  Into a file or a
    // pipe the message goes in one call, the name as UTF-8, so that runs
    // sharing a log never mix inside a message.
    static void say(const tarvek::message& message, const wchar_t* name)
    {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if (GetConsoleMode(output, &mode) != 0) {
            say_in_one_call(output, {message.before_name, nullptr}, nullptr);
            if (name != nullptr) {
                DWORD written = 0;
                static_cast<void>(WriteConsoleW(output, name,
                                                static_cast<DWORD>(std::wcslen(name)),
                                                &written, nullptr));
            }
            say_in_one_call(output, {message.after_name, nullptr}, nullptr);
            return;
        }
        say_in_one_call(output, message, name);
    }

    // A name is never longer than the command line, at most 32767 units,
    // each of them at most three bytes of UTF-8; a line feed becomes CR LF,
    // as the C runtime's text mode writes it.
    static void say_in_one_call(HANDLE output, const tarvek::message& message,
                                const wchar_t* name)
    {
        static char utf8[3 * 32768];
        static char bytes[2 * sizeof utf8];
        DWORD used = 0;
        const auto add = [&used](const char* text, std::size_t length) {
            for (std::size_t at = 0; at < length; ++at) {
                if (text[at] == '\n')
                    bytes[used++] = '\r';
                bytes[used++] = text[at];
            }
        };
        if (message.before_name != nullptr)
            add(message.before_name, std::strlen(message.before_name));
        if (name != nullptr) {
            const int length = WideCharToMultiByte(CP_UTF8, 0, name,
                                                   static_cast<int>(std::wcslen(name)), utf8,
                                                   static_cast<int>(sizeof utf8), nullptr, nullptr);
            add(utf8, length > 0 ? static_cast<std::size_t>(length) : 0);
        }
        if (message.after_name != nullptr)
            add(message.after_name, std::strlen(message.after_name));
        for (const char* left = bytes; used > 0;) {
            DWORD written = 0;
            if (WriteFile(output, left, used, &written, nullptr) == 0 || written == 0)
                return;
            left += written;
            used -= written;
        }
    }
};

}  // namespace

// The program's start: msvcrt splits the command line as every Windows
// program's start-up has it split (quotes, backslashes), and the program
// ends through ExitProcess with the core's status.  mingw-w64's start-up
// code is not linked (CMakeLists.txt): the program has no static
// constructors, no thread-local data, no floating point and no stdio, and
// throws nothing; its buffers are static, so no frame needs a stack probe.
// Only argc is looked at, not the result, which msvcrt's versions have not
// always returned: a split that fails (no memory for it) sets nothing,
// argc stays 0, and the program says how to use it, with status 1.
extern "C" [[noreturn]] void tarvek_start() asm("tarvek_start");
// cppcheck-suppress unusedFunction ; the program's entry point
void tarvek_start()
{
    int argc = 0;
    wchar_t** argv = nullptr;
    wchar_t** environment = nullptr;
    msvcrt_startup startup = {};
    static_cast<void>(__wgetmainargs(&argc, &argv, &environment, wildcards_expanded, &startup));
    const int status = tarvek::fix_plot<windows>(argc < 2 ? nullptr : argv[1]);
    ExitProcess(static_cast<UINT>(status));
}
