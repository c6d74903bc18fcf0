// What the system refuses on the plot, for real: strace makes one call
// fail (an examination, a read, a write, a close, the move above the
// standard descriptors), a file-size limit cuts the header's write short,
// and a restore fails after it.  Refused, never called success.
#include <gtest/gtest.h>

#include <unistd.h>

#include "process_case.h"
#include "strace_log.h"

namespace fs = std::filesystem;

namespace {

using table::operator<<;

const std::string plot = quattro + plot_body;

// strace makes one system call on the plot fail for real, as a failing
// disk would.
struct injected_failure {
    const char* title;
    std::vector<std::string> calls;  // as strace names them; ? if not on every system
    bool header_landed;              // the close fails after the write has reached it
    std::string (*message)(const std::string&);
};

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
    TOOL_OR_SKIP(strace, "strace");
    const injected_failure& failure = GetParam();
    const fs::path log = fs::temp_directory_path() / ("tarvek-strace-" + std::to_string(getpid()));
    process_case c = {failure.title, {{"plot.prn", plot}}, {}, {"plot.prn"},
                      failure.message("plot.prn"), 1, {}};
    if (failure.header_landed)
        c.changed = {{"plot.prn", fixed + plot_body}};

    check_case(c, [&](const scratch_dir& scratch) -> std::vector<std::string> {
        return under_strace(strace, log.string(),
                            {"-P", (scratch / "plot.prn").string(),
                             "-e", "trace=" + joined(failure.calls),
                             "-e", "inject=" + joined(failure.calls) + ":error=EIO"},
                            {tarvek_program().string()});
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
    table::by_title());


// No descriptor above 2 is free (strace says so for the move): the plot,
// which took a closed standard one (input's, or under qemu-user-static,
// which holds that for the program's file, error's), cannot move, and is
// refused rather than used there.
// Kills: posix/failed-move-keeps-the-low-descriptor.
TEST(Descriptors, NoneFreeAboveTheStandardOnesRefusesThePlot)
{
    TOOL_OR_SKIP(strace, "strace");
    const process_case c = {"NoneFree", {{"plot.prn", plot}}, {}, {"plot.prn"},
                            open_failed("plot.prn"), 1, {}};
    check_case(c, [&](const scratch_dir& scratch) -> std::vector<std::string> {
        return under_strace(strace, "/dev/null",
                            {"-P", (scratch / "plot.prn").string(),
                             "-e", "inject=fcntl,?fcntl64:error=EMFILE"},
                            {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&- 2>&-",
                             tarvek_program().string()});
    });
}

// A file-size limit below 14 bytes lets the first bytes of the new header
// through and refuses the rest, as a full or failing disk may: the bytes
// that went out are put back, and once the limit is gone the plot is
// fixed.
TEST(PartialWrite, IsUndoneAndTheNextRunFixesThePlot)
{
    TOOL_OR_SKIP(prlimit, "prlimit");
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

class UnconfirmedRestore : public testing::TestWithParam<unconfirmed_restore> {};

TEST_P(UnconfirmedRestore, SaysTheHeaderMayBeDamaged)
{
    TOOL_OR_SKIP(strace, "strace");
    TOOL_OR_SKIP(prlimit, "prlimit");
    const unconfirmed_restore& r = GetParam();
    const fs::path log = fs::temp_directory_path() / ("tarvek-strace-" + std::to_string(getpid()));
    const process_case c = {r.title, {{"plot.prn", plot}}, {}, {"plot.prn"},
                            header_damaged("plot.prn"), 1, {{"plot.prn", r.left}}};
    check_case(c, [&](const scratch_dir& scratch) -> std::vector<std::string> {
        return under_strace(strace, log.string(),
                            {"-P", (scratch / "plot.prn").string(), "-e", "trace=pwrite64,close",
                             "-e", std::string("inject=") + r.injected},
                            {prlimit, "--fsize=7", tarvek_program().string()});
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
    table::by_title());


}  // namespace
