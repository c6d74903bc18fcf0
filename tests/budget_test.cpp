// The cost promise, kept by the system calls themselves: one open, at most
// 64 KiB read however long the plot, exactly one 14-byte write at offset 0
// (none on a rejected plot), one close, and nothing else on the file.
#include <gtest/gtest.h>

#include <set>

#include "process_case.h"
#include "strace_log.h"

namespace fs = std::filesystem;

namespace {

struct budget_case {
    const char* title;
    std::string head;  // followed by 1 MiB of plot
    bool fixed;
};

void PrintTo(const budget_case& c, std::ostream* os) { *os << c.title; }

class Budget : public testing::TestWithParam<budget_case> {};

TEST_P(Budget, KeepsItsSystemCallsToTheHeader)
{
    const std::string strace = find_program("strace");
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed";
    const budget_case& c = GetParam();
    std::string body;
    while (body.size() < (std::size_t{1} << 20))
        body += "PA1000,1000;PD2000,1000,2000,2000;PU;\r\n";
    const std::string plot = c.head + body;

    scratch_dir scratch;
    const fs::path file = scratch / "plot.prn";
    const fs::path log = scratch / "strace.log";
    write_file(file, plot);
    // The absolute name, so that the open matches the path strace follows.
    const child_result result =
        run_child({strace, "-qq", "-s", "0", "-o", log.string(), "-P", file.string(),
                   "-E", "ASAN_OPTIONS=detect_leaks=0", tarvek_program().string(), file.string()},
                  scratch.path());
    ASSERT_EQ(result.status, c.fixed ? 0 : 1) << result.out << result.err;
    EXPECT_EQ(read_file(file), c.fixed ? fixed + plot.substr(14) : plot);

    const std::vector<system_call> calls = parse_strace_log(read_file(log));
    const std::set<std::string> allowed = {"openat", "open", "newfstatat", "fstat", "statx",
                                           "read",   "lseek", "_llseek",   "write", "close"};
    std::size_t opens = 0, writes = 0, closes = 0;
    long long bytes_read = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const system_call& call = calls[i];
        EXPECT_TRUE(allowed.count(call.name)) << call.name << "(" << call.args << ")";
        if (call.name == "openat" || call.name == "open") {
            ++opens;
            EXPECT_NE(call.args.find("O_RDWR"), std::string::npos) << call.args;
            for (const char* flag : {"O_CREAT", "O_TRUNC", "O_APPEND"})
                EXPECT_EQ(call.args.find(flag), std::string::npos) << call.args;
        } else if (call.name == "read") {
            bytes_read += call.result;
        } else if (call.name == "write") {
            ++writes;
            EXPECT_EQ(call.result, 14);
            // Straight after the rewind to 0, so it lands at offsets 0 to 13.
            ASSERT_GT(i, 0u);
            EXPECT_TRUE(calls[i - 1].name == "lseek" || calls[i - 1].name == "_llseek")
                << calls[i - 1].name;
            EXPECT_EQ(calls[i - 1].result, 0);
        } else if (call.name == "close") {
            ++closes;
            EXPECT_EQ(call.result, 0);
        }
    }
    EXPECT_EQ(opens, 1u);
    EXPECT_LE(bytes_read, 64 * 1024);
    EXPECT_EQ(writes, c.fixed ? 1u : 0u);
    EXPECT_EQ(closes, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    MebibytePlots, Budget,
    testing::Values(budget_case{"Fixed", quattro + ";", true},
                    budget_case{"AlreadyFixed", fixed + ";", false},
                    budget_case{"DiffersAtTheLastByte", quattro.substr(0, 13) + "J;", false}),
    [](const auto& test) { return std::string(test.param.title); });

}  // namespace
