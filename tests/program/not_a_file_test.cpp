// What is not a regular file is rejected unread and unwritten: FIFOs,
// pipes, terminals, a directory and kernel pseudo files on Linux, named
// pipes on Windows.  Each could wait for bytes for ever, hand out bytes it
// cannot take back, or take a write as a new setting.
#include <gtest/gtest.h>

#include "process_case.h"

#ifdef _WIN32
#include <random>

#include <windows.h>
#else
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "strace_log.h"
#endif

namespace {

using table::operator<<;

#ifdef _WIN32
// A named pipe is no file: it is rejected, and nothing is read from it or
// written to it, whether the program may write to it or only read.
struct pipe_case {
    const char* title;
    DWORD access;  // the pipe's own end
};

class NamedPipe : public testing::TestWithParam<pipe_case> {};

// Kills: win/examine-takes-a-pipe-for-a-file, win/read-only-device-refused.
TEST_P(NamedPipe, IsRejectedUnreadAndUnwritten)
{
    std::random_device random;
    const std::string name = "\\\\.\\pipe\\tarvek-test-" + std::to_string(random());
    const HANDLE pipe = CreateNamedPipeA(name.c_str(), GetParam().access,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    scratch_dir scratch;
    const child_result result = run_child({tarvek_program().string(), name}, scratch.path());
    EXPECT_EQ(result.out, on_console(not_fixable(name)));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    DWORD waiting = 0;
    if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) != 0) {
        EXPECT_EQ(waiting, 0u) << "the program wrote to the pipe";
    }
    CloseHandle(pipe);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NamedPipe,
    testing::Values(pipe_case{"BothWays", PIPE_ACCESS_DUPLEX},
                    // The program's end opens for reading only.
                    pipe_case{"OnlyToTheProgram", PIPE_ACCESS_OUTBOUND}),
    table::by_title());

#else
namespace fs = std::filesystem;

const std::string plot = quattro + plot_body;

// Whatever is not a regular file could wait for bytes forever or hand out
// bytes it cannot take back: it is rejected before a byte is read.
struct not_a_file {
    const char* title;
    const char* shell;  // makes $0 ./thing, then starts the program on it
    std::string left;    // what the thing still holds afterwards
};

class NotAFile : public testing::TestWithParam<not_a_file> {};

TEST_P(NotAFile, IsRejectedUnreadAndUnwritten)
{
    const not_a_file& c = GetParam();
    scratch_dir scratch;
    const child_result result =
        run_child({"/bin/sh", "-c", c.shell, tarvek_program().string()}, scratch.path());
    EXPECT_EQ(result.out, c.left);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
}

// A Quattro header in the FIFO, held open for reading and writing by the
// shell so that nothing blocks; whatever the program left is read back.
const char* const fifo_with_plot =
    "mkfifo plot.fifo; exec 3<>plot.fifo; printf '\\033.(IN;AP;PU;SI;' >&3; "
    "\"$0\" plot.fifo; status=$?; "
    "exec 4<plot.fifo; exec 3>&-; cat <&4 | od -An -c | tr -s ' '; exit $status";

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFile,
    testing::Values(
        not_a_file{"FifoWithAQuattroHeader", fifo_with_plot,
                   not_fixable("plot.fifo") + " 033 . ( I N ; A P ; P U ; S I ;\n"},
        not_a_file{"FifoWithNoWriter", "mkfifo plot.fifo; exec \"$0\" plot.fifo",
                   not_fixable("plot.fifo")},
        not_a_file{"PipeOnStandardInput", "printf 'IN;' | exec \"$0\" /dev/stdin",
                   not_fixable("/dev/stdin")},
        not_a_file{"Directory", "mkdir d; exec \"$0\" d", open_failed("d")}),
    table::by_title());

// A FIFO or a device whose non-blocking open is refused with EWOULDBLOCK,
// as strace makes every open of it refused here: only a regular file's
// refusal is a lease to wait for, so this one is refused at once, in that
// one open, nothing tried again and nothing waited for.  timeout ends a
// program that would try for ever (status 124).
struct refused_as_if_leased {
    const char* title;
    const char* make;  // shell commands that make it in the scratch folder
    const char* name;  // in the scratch folder, or a full name
};

class RefusedAsIfLeased : public testing::TestWithParam<refused_as_if_leased> {};

// Kills: posix/lease-waited-for-on-any-kind-of-file (the look at the
// name dropped: the blocking open is tried on whatever refused), and
// is_regular_file's "stat(...) == 0 && S_ISREG" made "||".
TEST_P(RefusedAsIfLeased, IsRefusedAtOnce)
{
    TOOL_OR_SKIP(strace, "strace");
    TOOL_OR_SKIP(timeout, "timeout");
    const refused_as_if_leased& c = GetParam();
    scratch_dir scratch;
    const child_result made = run_child({"/bin/sh", "-c", c.make}, scratch.path());
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string name = c.name[0] == '/' ? c.name : (scratch / c.name).string();
    const fs::path log = scratch / "calls.log";
    std::vector<std::string> argv = {timeout, "10"};
    const std::vector<std::string> traced =
        under_strace(strace, log.string(), {"-P", name, "-e", "inject=?open,?openat:error=EAGAIN"},
                     {tarvek_program().string(), name});
    argv.insert(argv.end(), traced.begin(), traced.end());
    const child_result result = run_child(argv, scratch.path());
    EXPECT_EQ(result.out, open_failed(name));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    std::size_t opens = 0;
    std::size_t refused = 0;
    for (const system_call& call : parse_strace_log(read_file(log))) {
        if (plain_call_name(call.name) != "open")
            continue;
        ++opens;
        if (call.args.find("O_NONBLOCK") != std::string::npos && call.result == -1)
            ++refused;
    }
    EXPECT_EQ(opens, 1u) << "opens of " << name;
    EXPECT_EQ(refused, 1u) << "strace did not refuse the non-blocking open";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedAsIfLeased,
    testing::Values(refused_as_if_leased{"Fifo", "mkfifo plot.fifo", "plot.fifo"},
                    refused_as_if_leased{"NullDevice", ":", "/dev/null"}),
    table::by_title());

// Kernel files look regular to fstat, but a write to one replaces a
// setting and drops whatever followed: they are rejected unread.  Here the
// host name, in a namespace of its own, made to begin with the Quattro
// header.
TEST(PseudoFile, KernelSettingIsNeitherReadNorChanged)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a host name of its own needs root";
    TOOL_OR_SKIP(unshare, "unshare");
    scratch_dir scratch;
    const char* const script =
        "printf '\\033.(IN;AP;PU;SI;x' >/proc/sys/kernel/hostname || exit 99; "
        "\"$0\" /proc/sys/kernel/hostname; status=$?; "
        "cat /proc/sys/kernel/hostname; exit $status";
    const child_result result =
        run_child({unshare, "--uts", "/bin/sh", "-c", script, tarvek_program().string()},
                  scratch.path());
    if (result.status == 99)
        GTEST_SKIP() << "this system does not let the host name be set: " << result.err;
    EXPECT_EQ(result.out, not_fixable("/proc/sys/kernel/hostname") + quattro + ";x\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
}

// A kernel file that has a size, so that only its file system gives it
// away: not a byte of it is read.  The first of the candidates that this
// user may open for writing and that is long enough to be read.
void expect_pseudo_file_not_read(std::initializer_list<const char*> candidates)
{
    TOOL_OR_SKIP(strace, "strace");
    std::string setting;
    for (const char* candidate : candidates) {
        struct stat status = {};
        if (stat(candidate, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 14 &&
            access(candidate, R_OK | W_OK) == 0) {
            setting = candidate;
            break;
        }
    }
    if (setting.empty())
        GTEST_SKIP() << "no such file here that this user may open for writing";
    scratch_dir scratch;
    const std::string log = (scratch / "strace.log").string();
    const child_result result = run_child(
        under_strace(strace, log, {"-P", setting}, {tarvek_program().string(), setting}),
        scratch.path());
    EXPECT_EQ(result.out, not_fixable(setting));
    EXPECT_EQ(result.status, 1);
    for (const system_call& call : parse_strace_log(read_file(scratch / "strace.log")))
        EXPECT_TRUE(call.name.find("read") == std::string::npos &&
                    call.name.find("write") == std::string::npos)
            << call.name << "(" << call.args << ")";
}

TEST(PseudoFile, SysfsFileIsNotRead)
{
    expect_pseudo_file_not_read({"/sys/kernel/mm/transparent_hugepage/enabled",
                                 "/sys/kernel/mm/transparent_hugepage/defrag",
                                 "/sys/kernel/mm/ksm/run", "/sys/power/state"});
}

// Most proc files say they are empty; these few have a size.
// Kills: posix/proc-forgotten.
TEST(PseudoFile, ProcFileIsNotRead)
{
    expect_pseudo_file_not_read({"/proc/cmdline", "/proc/config.gz", "/proc/bus/pci/00/00.0"});
}

// Every kernel file system of settings and reports, made up: a plot on
// disk whose fstatfs strace makes report the file system's number.  The
// number is the first field of what fstatfs fills in, as wide as a long on
// most machines and 32 bits on others, in the machine's byte order; strace
// sees the system's own call, which under qemu-user-static is the build
// machine's.  A run that pokes 01 02 03 04 there says how those bytes read.
struct pseudo_file_system {
    const char* title;
    unsigned long magic;
};

// fstatfs(fd, buffer) or fstatfs64(fd, size, buffer), each poked alike.
std::vector<std::string> poking_fstatfs(const std::string& bytes)
{
    return {"-e", "inject=fstatfs:poke_exit=@arg2=" + bytes,
            "-e", "inject=?fstatfs64:poke_exit=@arg3=" + bytes};
}

std::string f_type_in(const std::string& trace)
{
    const std::size_t at = trace.find("f_type=");
    return at == std::string::npos ? "" : trace.substr(at + 7, trace.find(',', at) - at - 7);
}

// How strace shows the file system's type once 01 02 03 04 is poked there.
std::string probed_f_type(const std::string& strace)
{
    scratch_dir probe;
    write_file(probe / "plot.prn", plot);
    std::vector<std::string> options = {"-X", "raw", "-P", "plot.prn", "-e",
                                        "trace=fstatfs,?fstatfs64"};
    const std::vector<std::string> poke = poking_fstatfs("01020304");
    options.insert(options.end(), poke.begin(), poke.end());
    run_child(under_strace(strace, "calls.log", options, {tarvek_program().string(), "plot.prn"}),
              probe.path());
    return f_type_in(read_file(probe / "calls.log"));
}

// The four bytes to poke for the number, or nothing if the probe shows the
// file system's type elsewhere.
std::string poke_for(unsigned long magic, const std::string& probed)
{
    const char* const digits = "0123456789abcdef";
    std::string bytes;
    for (int byte = 0; byte < 4; ++byte) {
        const int shift =
            probed == "0x4030201" ? 8 * byte : probed == "0x1020304" ? 24 - 8 * byte : -1;
        if (shift < 0)
            return "";
        const unsigned long value = (magic >> shift) & 0xffUL;
        bytes += {digits[value >> 4], digits[value & 15]};
    }
    return bytes;
}

class PseudoFileSystem : public testing::TestWithParam<pseudo_file_system> {};

// Kills: posix/proc-forgotten, posix/sysfs-forgotten, and the same slip for
// each other number of the list, dropped or made 0: each row its own.
TEST_P(PseudoFileSystem, IsRejectedUnreadAndUnwritten)
{
    TOOL_OR_SKIP(strace, "strace");
    const pseudo_file_system& f = GetParam();
    static const std::string probed = probed_f_type(strace);
    const std::string bytes = poke_for(f.magic, probed);
    if (bytes.empty())
        GTEST_SKIP() << "strace shows the file system's type, poked with 01 02 03 04, as '"
                     << probed << "': neither byte order of 32 bits at the start of what fstatfs "
                                  "fills in";
    const fs::path log = fs::temp_directory_path() / ("tarvek-strace-" + std::to_string(getpid()));
    const process_case c = {f.title, {{"plot.prn", plot}}, {}, {"plot.prn"},
                            not_fixable("plot.prn"), 1, {}};
    check_case(c, [&](const scratch_dir& scratch) {
        std::vector<std::string> options = {"-X", "raw", "-P", (scratch / "plot.prn").string()};
        const std::vector<std::string> poke = poking_fstatfs(bytes);
        options.insert(options.end(), poke.begin(), poke.end());
        return under_strace(strace, log.string(), options, {tarvek_program().string()});
    });
    const std::string trace = read_file(log);
    fs::remove(log);
    char number[32];
    std::snprintf(number, sizeof number, "%#lx", f.magic);
    EXPECT_EQ(f_type_in(trace), number) << "the poke missed: " << trace;
    for (const system_call& call : parse_strace_log(trace))
        EXPECT_TRUE(call.name.find("read") == std::string::npos &&
                    call.name.find("write") == std::string::npos)
            << call.name << "(" << call.args << ")";
}

// The kernel's own numbers (linux/magic.h), written out again here.
INSTANTIATE_TEST_SUITE_P(
    Linux, PseudoFileSystem,
    testing::Values(pseudo_file_system{"Proc", 0x9fa0}, pseudo_file_system{"Sysfs", 0x62656572},
                    pseudo_file_system{"Debugfs", 0x64626720},
                    pseudo_file_system{"Tracefs", 0x74726163},
                    pseudo_file_system{"Securityfs", 0x73636673},
                    pseudo_file_system{"Configfs", 0x62656570},
                    pseudo_file_system{"Cgroup", 0x27e0eb},
                    pseudo_file_system{"Cgroup2", 0x63677270},
                    pseudo_file_system{"Efivarfs", 0xde5e81e4},
                    pseudo_file_system{"Bpf", 0xcafe4a11}),
    table::by_title());

TEST(Terminal, IsRejectedWithoutWaitingForTyping)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    scratch_dir scratch;
    const child_result result = run_child({tarvek_program().string(), terminal}, scratch.path());
    EXPECT_EQ(result.out, not_fixable(terminal));
    EXPECT_EQ(result.status, 1);
    // Nothing was written to the terminal.
    const int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    char left[64];
    EXPECT_EQ(read(master, left, sizeof left), -1);
    close(master);
}

#endif

}  // namespace
