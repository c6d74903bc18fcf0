// Who else has a say over the plot: a read-only plot is refused and left
// alone; a plot that another program holds is fixed where the holder lets
// others write (a lease on Linux, which its holder gives up; the share
// modes of another program's open on Windows), and refused where it does
// not.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "process_case.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using table::operator<<;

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

TEST(Access, ReadOnlyFileIsRefusedAndLeftAlone)
{
    // Root passes every permission check: then the program has to run as
    // an unprivileged user, from a copy it can reach wherever the build is.
    std::vector<std::string> prefix;
    {
        scratch_dir probe;
        write_file(probe / "probe", "");
        make_read_only(probe / "probe");
        if (opens_for_update(probe / "probe")) {
            constexpr const char* no_one_else =
                "this user may open a read-only file for update, and the test cannot run the "
                "program as anyone else";
#ifdef _WIN32
            GTEST_SKIP() << no_one_else;
#else
            if (geteuid() != 0)
                GTEST_SKIP() << no_one_else;
            TOOL_OR_SKIP(setpriv, "setpriv");
            prefix = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
#endif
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


#ifdef _WIN32
// How the other program opened the plot.
struct holder {
    const char* title;
    DWORD access;
    DWORD shares;
    bool fixed;  // whether the program can fix the plot meanwhile
};

class HeldOpen : public testing::TestWithParam<holder> {};

// Kills: win/open-shares-no-reading, win/open-shares-no-writing,
// win/read-only-file-opened-for-reading.
TEST_P(HeldOpen, IsFixedWhereTheHolderLetsOthersReadAndWrite)
{
    const holder& h = GetParam();
    scratch_dir scratch;
    write_file(scratch / "plot.prn", plot);
    const HANDLE held = CreateFileW((scratch / "plot.prn").wstring().c_str(), h.access, h.shares,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    const child_result result = run_child({tarvek_program().string(), "plot.prn"}, scratch.path());
    CloseHandle(held);
    EXPECT_EQ(result.out, on_console(h.fixed ? success_message : open_failed("plot.prn")));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, h.fixed ? 0 : 1);
    EXPECT_EQ(read_file(scratch / "plot.prn"), h.fixed ? fixed + plot_body : plot);
}

constexpr DWORD read_and_write = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Out of the table: a constant that mingw-w64 spells with a suffix, in the
// arguments of GoogleTest's macro, is a literal clang-tidy cannot place.
constexpr DWORD reads = GENERIC_READ;
constexpr DWORD writes = GENERIC_WRITE;

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldOpen,
    testing::Values(holder{"Reader", reads, read_and_write, true},
                    holder{"Writer", writes, read_and_write, true},
                    holder{"ReaderAndWriter", reads | writes, read_and_write, true},
                    // The holder's own terms: nobody else may write meanwhile.
                    holder{"ReaderWhoSharesOnlyReading", reads, FILE_SHARE_READ, false}),
    table::by_title());

#else
#ifdef F_SETLEASE
// What the kernel says of the lease a process holds: /proc/locks gives
// each lease a line with its holder's process id, and under it, numbered
// alike and marked "->", a line for each process that waits for it in a
// blocking open: "1: LEASE  BREAKING  UNLCK 812 fe:00:1093 0 EOF", then
// "1: -> LEASE  BREAKER   WRITE 815 <none>:0 0 EOF".
enum class lease_listing { absent, held, waited_for };

lease_listing lease_of(pid_t holder)
{
    std::ifstream locks("/proc/locks");
    std::string lease;  // the number of the holder's line, with its colon
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, state, type;
        pid_t pid = 0;
        fields >> number >> kind;
        if (!lease.empty() && number == lease && kind == "->")
            return lease_listing::waited_for;
        if (kind == "LEASE" && fields >> state >> type >> pid && pid == holder)
            lease = number;
    }
    return lease.empty() ? lease_listing::absent : lease_listing::held;
}

// Another process with a read lease on a file, as a file server holds an
// oplock or a delegation for a client: when the kernel tells it (SIGIO)
// that someone wants the file, it lets go, but only once that someone
// waits for it in a blocking open, as a client first writes back what it
// kept.  A program that merely tries its non-blocking open once more
// meets the lease still held.  Every wait is bounded: the signal's by
// far less than the kernel's own lease-break time, and the look for a
// waiter by the end of the run, which the test says by closing a pipe.
class lease_holder {
public:
    explicit lease_holder(const fs::path& file)
    {
        int ready[2];
        int run_over[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(run_over, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string name = file.string();
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(run_over[1]);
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
            const timespec limit = {30, 0};
            if (sigtimedwait(&io, nullptr, &limit) != SIGIO)
                _exit(never_asked);
            pollfd end = {run_over[0], POLLIN, 0};
            bool waited_for = false;
            // Each look at most 10 ms after the last, until the run is over.
            while (!waited_for && poll(&end, 1, 10) == 0)
                waited_for = lease_of(getpid()) == lease_listing::waited_for;
            fcntl(fd, F_SETLEASE, F_UNLCK);
            _exit(waited_for ? 0 : nobody_waited);
        }
        close(ready[1]);
        close(run_over[0]);
        run_over_ = run_over[1];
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
        if (run_over_ >= 0)
            close(run_over_);
    }
    lease_holder(const lease_holder&) = delete;
    lease_holder& operator=(const lease_holder&) = delete;

    pid_t pid() const { return pid_; }

    // Why the lease could not be taken, or nothing if it is held.
    std::string refusal() const
    {
        return refusal_ == 0 ? "" : refusal_ < 0 ? "the holder did not start" : std::strerror(refusal_);
    }
    // Once the run is over: how the holder ended, "let go" if it was asked
    // to and the asker waited for it.
    std::string end()
    {
        close(run_over_);
        run_over_ = -1;
        int status = 0;
        const bool ended = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        if (!ended || !WIFEXITED(status))
            return "the holder did not end by itself";
        switch (WEXITSTATUS(status)) {
        case 0:
            return "let go";
        case never_asked:
            return "never asked to let go";
        case nobody_waited:
            return "asked to let go, but nobody waited for it";
        default:
            return "the holder failed";
        }
    }

private:
    static constexpr int never_asked = 2;
    static constexpr int nobody_waited = 3;
    pid_t pid_ = -1;
    int refusal_ = 0;
    int run_over_ = -1;
};

// The name the program is given for the leased plot.
struct leased_plot {
    const char* title;
    const char* name;  // plot.prn, or a symbolic link to it
};

class Leased : public testing::TestWithParam<leased_plot> {};

// Kills: posix/leased-plot-opened-without-waiting (the second open made
// with O_NONBLOCK too: it meets the lease still held), and through the
// link posix/lease-looked-at-without-following-links (the look at a
// refused name made with lstat, which sees the link and no regular file).
TEST_P(Leased, IsWaitedForAndFixed)
{
    {
        scratch_dir probe;
        write_file(probe / "probe.prn", plot);
        const lease_holder holder(probe / "probe.prn");
        if (!holder.refusal().empty())
            GTEST_SKIP() << "this system refuses a lease here: " << holder.refusal();
        if (lease_of(holder.pid()) == lease_listing::absent)
            GTEST_SKIP() << "this system does not list its leases in /proc/locks, where the "
                            "holder sees the program wait";
    }
    const leased_plot& leased = GetParam();
    std::optional<lease_holder> holder;
    const process_case c = {leased.title, {{"plot.prn", plot}}, {}, {leased.name},
                            success_message, 0, {{"plot.prn", fixed + plot_body}}};
    check_case(c, [&](const scratch_dir& scratch) {
        if (std::string(leased.name) != "plot.prn")
            fs::create_symlink("plot.prn", scratch / leased.name);
        holder.emplace(scratch / "plot.prn");
        return run_directly(scratch);
    });
    ASSERT_EQ(holder->refusal(), "");
    EXPECT_EQ(holder->end(), "let go");
}

INSTANTIATE_TEST_SUITE_P(
    Names, Leased,
    testing::Values(leased_plot{"NamedDirectly", "plot.prn"},
                    leased_plot{"NamedThroughASymbolicLink", "link.prn"}),
    table::by_title());
#endif
#endif

}  // namespace
