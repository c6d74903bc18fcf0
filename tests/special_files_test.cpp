// Files the table of cases cannot describe: a read-only file, a plot past
// 4 GiB, a leased plot, a header write that stops part-way, an
// examination, read, write and close that the system refuses, and a
// restore that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "process_case.h"
#include "strace_log.h"

#ifndef _WIN32
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const std::string plot = quattro + plot_body;

bool opens_for_update(const fs::path& file)
{
    std::FILE* const stream = std::fopen(file.string().c_str(), "r+b");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

void make_read_only(const fs::path& file)
{
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TEST(SpecialFiles, ReadOnlyFileIsRefusedAndLeftAlone)
{
    // Root passes every permission check: then the program has to run as
    // an unprivileged user, from a copy it can reach wherever the build is.
    std::vector<std::string> prefix;
    {
        scratch_dir probe;
        write_file(probe / "probe", "");
        make_read_only(probe / "probe");
        if (opens_for_update(probe / "probe")) {
#ifndef _WIN32
            if (geteuid() == 0)
                prefix = {find_program("setpriv"), "--reuid=65534", "--regid=65534",
                          "--clear-groups"};
#endif
            if (prefix.empty() || prefix[0].empty())
                GTEST_SKIP() << "this user may open a read-only file for update, and the "
                                "test cannot run the program as anyone else";
        }
    }

    const process_case c = {"ReadOnly", {{"plot.prn", plot}}, {}, {"plot.prn"},
                            open_failed("plot.prn"), 1, {}};
    check_case(c, [&prefix](const scratch_dir& scratch) {
        make_read_only(scratch / "plot.prn");
        std::vector<std::string> argv = prefix;
        if (prefix.empty()) {
            argv.push_back(tarvek_program().string());
        } else {
            fs::copy_file(tarvek_program(), scratch / ".tarvek");
            argv.push_back((scratch / ".tarvek").string());
        }
        return argv;
    });
}

TEST(SpecialFiles, PlotPastFourGibibytesIsFixedInPlace)
{
    // Sparse, so that it costs no disk: only the header and the last bytes
    // are really there.
    constexpr std::uintmax_t size = (std::uintmax_t{5} << 30) + 3;
    const std::string last = "PU;SP0;\x1a"s;
    scratch_dir scratch;
    const fs::path file = scratch / "big.prn";
    write_file(file, plot);
    fs::resize_file(file, size);
    {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size - last.size()));
        out.write(last.data(), static_cast<std::streamsize>(last.size()));
        ASSERT_TRUE(out.flush());
    }

    const child_result result = run_child({tarvek_program().string(), "big.prn"}, scratch.path());
    EXPECT_EQ(result.out, on_console(success_message));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    EXPECT_EQ(fs::file_size(file), size);
    std::ifstream in(file, std::ios::binary);
    std::string head(plot.size(), '\0');
    std::string tail(last.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    in.seekg(static_cast<std::streamoff>(size - last.size()));
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(in);
    EXPECT_EQ(head, fixed + plot_body);
    EXPECT_EQ(tail, last);
}

#ifndef _WIN32
// strace makes one system call on the plot fail for real, as a failing
// disk would.
struct injected_failure {
    const char* title;
    std::vector<std::string> calls;  // as strace names them; ? if not on every system
    bool header_landed;              // the close fails after the write has reached it
    std::string (*message)(const std::string&);
};

void PrintTo(const injected_failure& f, std::ostream* os) { *os << f.title; }

std::string joined(const std::vector<std::string>& calls)
{
    std::string list;
    for (const std::string& call : calls)
        list += (list.empty() ? "" : ",") + call;
    return list;
}

// How many calls of these the trace shows.
std::size_t count_calls(const std::string& trace, const std::vector<std::string>& calls)
{
    std::size_t count = 0;
    for (const system_call& made : parse_strace_log(trace))
        for (const std::string& call : calls)
            if (made.name == call.substr(call[0] == '?' ? 1 : 0))
                ++count;
    return count;
}

class InjectedFailure : public testing::TestWithParam<injected_failure> {};

TEST_P(InjectedFailure, IsReportedAndNeverCalledSuccess)
{
    const std::string strace = find_program("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    const injected_failure& failure = GetParam();
    const fs::path log = fs::temp_directory_path() / ("tarvek-strace-" + std::to_string(getpid()));
    process_case c = {failure.title, {{"plot.prn", plot}}, {}, {"plot.prn"},
                      failure.message("plot.prn"), 1, {}};
    if (failure.header_landed)
        c.changed = {{"plot.prn", fixed + plot_body}};

    check_case(c, [&](const scratch_dir& scratch) -> std::vector<std::string> {
        // LeakSanitizer cannot run under ptrace; the rest of a sanitized
        // build's checks still do.
        return {strace, "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", log.string(), "-P",
                (scratch / "plot.prn").string(),
                "-e", "trace=" + joined(failure.calls),
                "-e", "inject=" + joined(failure.calls) + ":error=EIO",
                tarvek_program().string()};
    });

    // The call was made, failed, and was not tried again behind our back.
    const std::string trace = read_file(log);
    fs::remove(log);
    EXPECT_EQ(count_calls(trace, failure.calls), 1u) << trace;
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
}

// Each call under every name a 64-bit or 32-bit system gives it.
INSTANTIATE_TEST_SUITE_P(
    Calls, InjectedFailure,
    testing::Values(
        // A system that cannot say what the file is, or read it, has said
        // nothing about the file: that is not a rejection.
        injected_failure{"Examine", {"?newfstatat", "?fstat", "?fstat64", "?statx"}, false,
                         read_failed},
        injected_failure{"FileSystem", {"fstatfs", "?fstatfs64"}, false, read_failed},
        injected_failure{"Read", {"pread64"}, false, read_failed},
        // Nothing went out, so there is nothing to put back.
        injected_failure{"Write", {"pwrite64"}, false, write_failed},
        // Nothing can be put back after the close.
        injected_failure{"Close", {"close"}, true, header_damaged}),
    [](const auto& test) { return std::string(test.param.title); });

#ifdef F_SETLEASE
// Another process with a read lease on a file, as a file server holds an
// oplock or a delegation for a client: when the kernel tells it (SIGIO)
// that someone wants the file, it lets go at once.
class lease_holder {
public:
    explicit lease_holder(const fs::path& file)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string name = file.string();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            sigset_t io;
            sigemptyset(&io);
            sigaddset(&io, SIGIO);
            sigprocmask(SIG_BLOCK, &io, nullptr);
            const int fd = open(name.c_str(), O_RDONLY);
            int refusal = 0;
            if (fd < 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
                refusal = errno;
            if (write(ready[1], &refusal, sizeof refusal) != sizeof refusal || refusal != 0)
                _exit(1);
            // Far below the kernel's own lease-break time, far above a run.
            const timespec limit = {30, 0};
            const int signal = sigtimedwait(&io, nullptr, &limit);
            fcntl(fd, F_SETLEASE, F_UNLCK);
            _exit(signal == SIGIO ? 0 : 2);
        }
        close(ready[1]);
        if (pid_ < 0 || read(ready[0], &refusal_, sizeof refusal_) != sizeof refusal_)
            refusal_ = -1;
        close(ready[0]);
    }
    ~lease_holder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    lease_holder(const lease_holder&) = delete;
    lease_holder& operator=(const lease_holder&) = delete;

    // Why the lease could not be taken, or nothing if it is held.
    std::string refusal() const
    {
        return refusal_ == 0 ? "" : refusal_ < 0 ? "the holder did not start" : std::strerror(refusal_);
    }
    // Whether it was asked to let go, and did.
    bool let_go()
    {
        int status = 0;
        const bool ended = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int refusal_ = 0;
};

TEST(SpecialFiles, LeasedPlotIsWaitedForAndFixed)
{
    {
        scratch_dir probe;
        write_file(probe / "probe.prn", plot);
        const lease_holder holder(probe / "probe.prn");
        if (!holder.refusal().empty())
            GTEST_SKIP() << "this system refuses a lease here: " << holder.refusal();
    }
    std::optional<lease_holder> holder;
    const process_case c = {"Leased", {{"plot.prn", plot}}, {}, {"plot.prn"}, success_message, 0,
                            {{"plot.prn", fixed + plot_body}}};
    check_case(c, [&holder](const scratch_dir& scratch) {
        holder.emplace(scratch / "plot.prn");
        return run_directly(scratch);
    });
    ASSERT_EQ(holder->refusal(), "");
    EXPECT_TRUE(holder->let_go()) << "the holder was never asked to let go";
}
#endif

// A file-size limit below 14 bytes lets the first bytes of the new header
// through and refuses the rest, as a full or failing disk may: the bytes
// that went out are put back, and once the limit is gone the plot is
// fixed.
TEST(PartialWrite, IsUndoneAndTheNextRunFixesThePlot)
{
    const std::string prlimit = find_program("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit (util-linux) is not installed";
    for (const int limit : {1, 7, 13}) {
        SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
        // Written twice, so its time stamp is new; its bytes are the old.
        const process_case c = {"Limited", {{"plot.prn", plot}}, {}, {"plot.prn"},
                                write_failed("plot.prn"), 1, {{"plot.prn", plot}}};
        check_case(c, [&](const scratch_dir&) -> std::vector<std::string> {
            return {prlimit, "--fsize=" + std::to_string(limit), tarvek_program().string()};
        });
    }
    scratch_dir scratch;
    write_file(scratch / "plot.prn", plot);
    const child_result limited = run_child(
        {prlimit, "--fsize=7", tarvek_program().string(), "plot.prn"}, scratch.path());
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(read_file(scratch / "plot.prn"), plot);
    const child_result again = run_child({tarvek_program().string(), "plot.prn"}, scratch.path());
    EXPECT_EQ(again.out, success_message);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(read_file(scratch / "plot.prn"), fixed + plot_body);
}

// A write cut short by a file-size limit, then a restore that fails too
// or a close that fails after it: the plot may be neither Quattro's nor
// fixed, and the one message says so.
struct unconfirmed_restore {
    const char* title;
    const char* injected;  // strace's inject= on the plot's calls
    std::string left;      // the plot afterwards
};

void PrintTo(const unconfirmed_restore& r, std::ostream* os) { *os << r.title; }

class UnconfirmedRestore : public testing::TestWithParam<unconfirmed_restore> {};

TEST_P(UnconfirmedRestore, SaysTheHeaderMayBeDamaged)
{
    const std::string strace = find_program("strace");
    const std::string prlimit = find_program("prlimit");
    if (strace.empty() || prlimit.empty())
        GTEST_SKIP() << "strace or prlimit (util-linux) is not installed";
    const unconfirmed_restore& r = GetParam();
    const fs::path log = fs::temp_directory_path() / ("tarvek-strace-" + std::to_string(getpid()));
    const process_case c = {r.title, {{"plot.prn", plot}}, {}, {"plot.prn"},
                            header_damaged("plot.prn"), 1, {{"plot.prn", r.left}}};
    check_case(c, [&](const scratch_dir& scratch) -> std::vector<std::string> {
        return {strace, "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", log.string(), "-P",
                (scratch / "plot.prn").string(), "-e", "trace=pwrite64,close",
                "-e", std::string("inject=") + r.injected,
                prlimit, "--fsize=7", tarvek_program().string()};
    });
    const std::string trace = read_file(log);
    fs::remove(log);
    // The header's 7 bytes, its refused rest, the restore, the close.
    EXPECT_EQ(count_calls(trace, {"pwrite64", "close"}), 4u) << trace;
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnconfirmedRestore,
    testing::Values(
        // The first 7 bytes of the new header stay: ESC . ( I N ; P P ; ...
        unconfirmed_restore{"RestoreRefused", "pwrite64:error=EFBIG:when=3",
                            fixed.substr(0, 7) + plot.substr(7)},
        unconfirmed_restore{"CloseFailsAfterTheRestore", "close:error=EIO", plot}),
    [](const auto& test) { return std::string(test.param.title); });

#endif

}  // namespace
