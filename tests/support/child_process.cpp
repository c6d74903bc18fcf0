#include "child_process.h"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + " failed");
}

}  // namespace

#ifdef _WIN32

fs::path tarvek_program()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        fail("GetModuleFileNameW");
    return fs::path(self).parent_path() / "tarvek.exe";
}

namespace {

// An argument's UTF-16 units, from its UTF-8; a surrogate, which UTF-8
// leaves out, may stand there in three bytes as any other unit does
// (ED A0 80 to ED BF BF, as WTF-8 writes one), and is passed on alone:
// so a case can give the program a name that is not valid UTF-16, as any
// Windows parent can, and that no conversion of valid UTF-8 makes.
std::wstring utf16_of(const std::string& text)
{
    std::wstring units;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        if ((lead & 0xc0) == 0x80 || at + length > text.size())
            throw std::invalid_argument("an argument is not UTF-8");
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            if ((byte & 0xc0) != 0x80)
                throw std::invalid_argument("an argument is not UTF-8");
            code = code << 6 | (byte & 0x3f);
        }
        at += length;
        if (code < 0x10000) {
            units += static_cast<wchar_t>(code);
            continue;
        }
        code -= 0x10000;
        units += static_cast<wchar_t>(0xd800 + (code >> 10));
        units += static_cast<wchar_t>(0xdc00 + (code & 0x3ff));
    }
    return units;
}

// The command line that the C runtime's start-up splits back into args:
// an argument with a blank, a tab or a quote, or an empty one, goes in
// quotes, with its quotes and the backslashes before them escaped.
std::wstring command_line(const std::vector<std::string>& args)
{
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty())
            line += L' ';
        const std::wstring wide = utf16_of(arg);
        if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) {
            line += wide;
            continue;
        }
        line += L'"';
        std::size_t backslashes = 0;
        for (const wchar_t c : wide) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, L'\\');
        line += L'"';
    }
    return line;
}

// Reads a pipe to its end on a thread of its own, so that neither pipe
// can fill up while the other is read.
DWORD WINAPI drain(void* context)
{
    auto* const sink = static_cast<std::pair<HANDLE, std::string*>*>(context);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(sink->first, buffer, sizeof buffer, &got, nullptr) && got > 0)
        sink->second->append(buffer, got);
    return 0;
}

// A program that never ends, such as one that tries a refused write again
// and again, fails its test instead of holding up the suite, and is ended.
constexpr DWORD longest_run_ms = 30000;

// The child's standard output: the end it writes, and the end the test
// reads what it wrote from, if any.
struct output_ends {
    HANDLE read;
    HANDLE write;
};

// Runs argv with output.write as its standard output, collecting what the
// read end (if any) receives; closes both.
child_result run(const std::vector<std::string>& argv, const fs::path& cwd, output_ends output)
{
    HANDLE const out_read = output.read;
    HANDLE const out_write = output.write;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE err_read = nullptr, err_write = nullptr;
    if (!CreatePipe(&err_read, &err_write, &inherit, 0))
        fail("CreatePipe");
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process = {};
    std::wstring line = command_line(argv);
    const std::wstring program = fs::path(argv.at(0)).wstring();
    // Wine under a heavy parallel load was seen to refuse a process now and
    // then; the program under test has not run yet, so it is tried again.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           cwd.wstring().c_str(), &startup, &process))
            break;
        if (attempt == 10)
            fail("CreateProcessW (error " + std::to_string(GetLastError()) + ")");
        Sleep(100);
    }
    if (out_write != nullptr)
        CloseHandle(out_write);
    CloseHandle(err_write);

    child_result result;
    std::pair<HANDLE, std::string*> sinks[2] = {{err_read, &result.err}, {out_read, &result.out}};
    const DWORD pipes = out_read != nullptr ? 2 : 1;
    HANDLE readers[2] = {};
    for (DWORD i = 0; i < pipes; ++i)
        readers[i] = CreateThread(nullptr, 0, drain, &sinks[i], 0, nullptr);
    const bool ended = WaitForSingleObject(process.hProcess, longest_run_ms) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    WaitForMultipleObjects(pipes, readers, TRUE, INFINITE);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status))
        result.status = static_cast<int>(status);
    for (DWORD i = 0; i < pipes; ++i) {
        CloseHandle(readers[i]);
        CloseHandle(sinks[i].first);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (!ended)
        throw std::runtime_error("the program was still running after " +
                                 std::to_string(longest_run_ms / 1000) + " s, and was ended");
    return result;
}

}  // namespace

child_result run_child(const std::vector<std::string>& argv, const fs::path& cwd)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0))
        fail("CreatePipe");
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    return run(argv, cwd, {out_read, out_write});
}

child_result run_child_with_output(const std::vector<std::string>& argv, const fs::path& cwd,
                                   void* output)
{
    return run(argv, cwd, {nullptr, output});
}

#else

fs::path tarvek_program()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "tarvek";
}

child_result run_child(const std::vector<std::string>& argv, const fs::path& cwd)
{
    return run_child_with_signals(argv, cwd, {});
}

child_result run_child_with_signals(const std::vector<std::string>& argv, const fs::path& cwd,
                                   const parents_signals& signals)
{
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : signals.blocked)
        sigaddset(&blocked, signal);
    for (const int signal : signals.pending)
        sigaddset(&blocked, signal);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        fail("pipe");

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0 || dup2(out_pipe[1], STDOUT_FILENO) < 0 ||
            dup2(err_pipe[1], STDERR_FILENO) < 0 ||
            sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0)
            _exit(126);
        for (const int signal : signals.pending)
            if (kill(getpid(), signal) != 0)
                _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);

    child_result result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(fds, 2, -1) < 0)
            fail("poll");
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }

    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        fail("waitpid");
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#endif
