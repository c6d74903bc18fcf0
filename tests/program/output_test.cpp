// Standard output, whichever way it goes: one that takes nothing, however
// it fails, changes neither the fix, nor the status, nor the plot, and the
// program never waits on it; on Windows, a message into a file or a pipe
// is one WriteFile, whatever
// the name's length, so that runs sharing a log never mix inside one (a
// named pipe in message mode hands each write to its reader as a message
// of its own: the reader counts them).
#include <gtest/gtest.h>

#include "process_case.h"

#ifdef _WIN32
#include <windows.h>

namespace fs = std::filesystem;
#endif

namespace {

using table::operator<<;

#ifdef _WIN32

// The longest name any command line holds, in letters of three bytes of
// UTF-8 (U+0800 to U+FFFF): the longest message there is.  The line holds
// 32767 units with its terminating zero, the program's name of one letter
// and a blank among them.
const std::wstring shortest_program_name = L"x";
std::string longest_missing_name()
{
    const std::size_t units = 32767 - 1 - shortest_program_name.size() - 1;
    std::string name;
    for (std::size_t unit = 0; unit < units; ++unit)
        name += "\xe0\xa4\x95";  // U+0915, DEVANAGARI LETTER KA
    return name;
}

// Starts the program on name with standard output on output, waits for it
// and gives its exit status; reads whatever while_running reads meanwhile.
// The program's own name on its command line is the shortest there is, so
// that the argument may take the rest.
int run_with_output(HANDLE output, const std::string& name, const scratch_dir& scratch,
                    const std::function<void()>& while_running = {})
{
    const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    SetHandleInformation(null, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null;
    startup.hStdOutput = output;
    startup.hStdError = null;
    PROCESS_INFORMATION process = {};
    const std::wstring program = tarvek_program().wstring();
    std::wstring line = shortest_program_name + L" " + fs::u8path(name).wstring();
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, scratch.path().wstring().c_str(), &startup,
                                        &process);
    CloseHandle(null);
    if (!started)
        return -1;
    CloseHandle(output);
    if (while_running)
        while_running();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(status);
}

SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};

// Kills: the name's buffer a third too small, where its conversion fails.
TEST(WindowsOutput, TheLongestNameGoesIntoAPipeInOneWrite)
{
    scratch_dir scratch;
    const std::string name = longest_missing_name();
    const std::wstring pipe_name =
        L"\\\\.\\pipe\\tarvek-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE reader = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                           1, 0, 1 << 20, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const HANDLE writer = CreateFileW(pipe_name.c_str(), GENERIC_WRITE, 0, &inherited,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);

    std::vector<std::string> messages;
    const int status = run_with_output(writer, name, scratch, [&] {
        std::string message;
        for (;;) {
            static char buffer[1 << 16];
            DWORD got = 0;
            const BOOL whole = ReadFile(reader, buffer, sizeof buffer, &got, nullptr);
            message.append(buffer, got);
            if (whole) {
                messages.push_back(message);
                message.clear();
            } else if (GetLastError() != ERROR_MORE_DATA) {
                break;
            }
        }
    });
    CloseHandle(reader);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(messages.size(), 1u) << "the message went out in " << messages.size() << " writes";
    EXPECT_EQ(messages[0], on_console(open_failed(name)));
}

TEST(WindowsOutput, TheLongestNameGoesIntoAFileWhole)
{
    scratch_dir scratch;
    const std::string name = longest_missing_name();
    const fs::path log = scratch / "log.txt";
    const HANDLE file = CreateFileW(log.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    &inherited, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run_with_output(file, name, scratch), 1);
    EXPECT_EQ(read_file(log), on_console(open_failed(name)));
}

#endif

const std::string plot = quattro + plot_body;

// The run's fate is decided by the file alone: a standard output that takes
// no message, however it fails, changes neither the fix nor the status.
struct unwritable_output {
    const char* title;
#ifdef _WIN32
    HANDLE (*make)();  // the program's standard output, inheritable
#else
    const char* redirection;  // for the shell, around "$0" "$@"
#endif
};

#ifdef _WIN32
launcher launch_with(const unwritable_output&) { return run_directly; }
runner run_with(const unwritable_output& way)
{
    return [make = way.make](const std::vector<std::string>& argv, const fs::path& cwd) {
        return run_child_with_output(argv, cwd, make());
    };
}
#else
launcher launch_with(const unwritable_output& way)
{
    const std::string script = way.redirection;
    return [script](const scratch_dir&) -> std::vector<std::string> {
        return {"/bin/sh", "-c", script, tarvek_program().string()};
    };
}
runner run_with(const unwritable_output&) { return run_child; }
#endif

class UnwritableOutput : public testing::TestWithParam<unwritable_output> {};

// A refused message is not tried again: a program that did would never
// end, and is ended once the test has waited half a minute for it.
// Kills: win/refused-message-tried-again.
TEST_P(UnwritableOutput, ChangesNeitherTheFixNorTheStatus)
{
    const process_case fix = {"Fix", {{"plot.prn", plot}}, {}, {"plot.prn"}, "", 0,
                              {{"plot.prn", fixed + plot_body}}};
    const process_case rejection = {"Rejection", {{"plot.prn", fixed + plot_body}}, {},
                                    {"plot.prn"}, "", 1, {}};
    for (const process_case& c : {fix, rejection}) {
        SCOPED_TRACE(c.title);
        check_case(c, launch_with(GetParam()), run_with(GetParam()));
    }
}

#ifdef _WIN32
// A parent that gives the program no standard output at all.
HANDLE no_output() { return nullptr; }
// The reader is gone before the program starts.
HANDLE pipe_without_reader()
{
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    CreatePipe(&reader, &writer, &inherited, 0);
    CloseHandle(reader);
    return writer;
}
// A pipe in the no-wait mode of LAN Manager's days, of a byte's room, whose
// reader never reads: a write that does not fit is done at once, with
// nothing written, and succeeds.  Its reader stays open until the next
// such pipe is made.
// Kills: the message tried again after a write that took nothing but did
// not fail.
HANDLE pipe_that_never_waits()
{
    static HANDLE reader = INVALID_HANDLE_VALUE;
    static unsigned made = 0;
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    const std::wstring name = L"\\\\.\\pipe\\tarvek-no-wait-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++made);
    const HANDLE writer = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 1, 1, 0, &inherited);
    reader = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (writer == INVALID_HANDLE_VALUE || reader == INVALID_HANDLE_VALUE)
        ADD_FAILURE() << "no pipe in no-wait mode: error " << GetLastError();
    return writer;
}
// A handle that may only be read.  Made outside the table: clang-tidy
// reads the Windows headers' constants as written where a macro uses them.
HANDLE null_device_for_reading()
{
    return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING, 0,
                       nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnwritableOutput,
    testing::Values(unwritable_output{"Closed", no_output},
                    unwritable_output{"BrokenPipe", pipe_without_reader},
                    unwritable_output{"OpenForReading", null_device_for_reading},
                    unwritable_output{"PipeThatNeverWaits", pipe_that_never_waits}),
    table::by_title());
#else
INSTANTIATE_TEST_SUITE_P(
    Ways, UnwritableOutput,
    testing::Values(
        unwritable_output{"FullDevice", "exec \"$0\" \"$@\" >/dev/full"},
        unwritable_output{"Closed", "exec \"$0\" \"$@\" >&-"},
        // The reader is gone before the program starts: without SIGPIPE
        // ignored, the status would be 141 and sh's would be 128 + 13.
        // A FIFO whose one reader has closed it: the first write fails.
        unwritable_output{"BrokenPipe",
                          "f=$(mktemp -u); mkfifo \"$f\"; exec 3<>\"$f\" 4>\"$f\" 3<&-; "
                          "rm \"$f\"; exec \"$0\" \"$@\" >&4 4>&-"},
        // A limit of one block that the output file is already past.
        unwritable_output{"FileSizeLimit",
                          "out=$(mktemp); head -c 2048 /dev/zero >\"$out\"; ulimit -f 1; "
                          "\"$0\" \"$@\" >>\"$out\"; status=$?; rm -f \"$out\"; exit $status"}),
    table::by_title());

TEST(ClosedOutput, NeverLetsAMessageIntoThePlot)
{
    // The plot would be opened as descriptor 1; a rejection message longer
    // than stdio's buffer, made so by a long name, would then be written
    // into it.
    std::string name;
    while (name.size() < 4050)
        name += "./";
    name += "plot.prn";
    const process_case c = {"ClosedOutput", {{"plot.prn", fixed + plot_body}}, {}, {name}, "", 1,
                            {}};
    check_case(c, [](const scratch_dir&) -> std::vector<std::string> {
        return {"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-", tarvek_program().string()};
    });
}

#endif

}  // namespace
