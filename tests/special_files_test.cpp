// Files the table of cases cannot describe: a read-only file, a plot past
// 4 GiB, things that are not files, standard output that takes nothing,
// and a read, rewind, write and close that the system refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "process_case.h"
#include "strace_log.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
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

// Whatever is not a regular file could wait for bytes forever or hand out
// bytes it cannot take back: it is rejected before a byte is read.
struct not_a_file {
    const char* title;
    const char* shell;  // makes $0 ./thing, then starts the program on it
    std::string left;    // what the thing still holds afterwards
};

void PrintTo(const not_a_file& c, std::ostream* os) { *os << c.title; }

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
    [](const auto& test) { return std::string(test.param.title); });

TEST(SpecialFiles, TerminalIsRejectedWithoutWaitingForTyping)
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

// The run's fate is decided by the file alone: a standard output that takes
// no message, however it fails, changes neither the fix nor the status.
struct unwritable_output {
    const char* title;
    const char* redirection;  // for the shell, around "$0" "$@"
};

void PrintTo(const unwritable_output& c, std::ostream* os) { *os << c.title; }

class UnwritableOutput : public testing::TestWithParam<unwritable_output> {};

TEST_P(UnwritableOutput, ChangesNeitherTheFixNorTheStatus)
{
    const std::string script = GetParam().redirection;
    const process_case fix = {"Fix", {{"plot.prn", plot}}, {}, {"plot.prn"}, "", 0,
                              {{"plot.prn", fixed + plot_body}}};
    const process_case rejection = {"Rejection", {{"plot.prn", fixed + plot_body}}, {},
                                    {"plot.prn"}, "", 1, {}};
    for (const process_case& c : {fix, rejection}) {
        SCOPED_TRACE(c.title);
        check_case(c, [&script](const scratch_dir&) -> std::vector<std::string> {
            return {"/bin/sh", "-c", script, tarvek_program().string()};
        });
    }
}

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
    [](const auto& test) { return std::string(test.param.title); });

TEST(SpecialFiles, ClosedOutputNeverLetsAMessageIntoThePlot)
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

// strace makes one system call on the plot fail for real; stdio's own
// calls are out of reach of a preloaded library.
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

INSTANTIATE_TEST_SUITE_P(Calls, InjectedFailure,
                         testing::Values(
                             // An I/O error is not a rejection: the file may be fine.
                             injected_failure{"Read", {"read"}, false, read_failed},
                             // 32-bit systems rewind with _llseek.
                             injected_failure{"Rewind", {"lseek", "?_llseek"}, false, write_failed},
                             injected_failure{"Write", {"write"}, false, write_failed},
                             injected_failure{"Close", {"close"}, true, write_failed}),
                         [](const auto& test) { return std::string(test.param.title); });

#endif

}  // namespace
