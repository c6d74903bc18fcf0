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

#include <fcntl.h>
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

TEST(Access, LeasedPlotIsWaitedForAndFixed)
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
#endif

}  // namespace
