// The cost promise, kept by the system calls themselves, on a plot of a
// mebibyte: on the plot exactly open, fstat, fstatfs, one read of 14 bytes
// at offset 0, one write of 14 bytes at offset 0 (none on a rejected plot)
// and close; after the close one write of the whole message, whatever the
// name's length; and in all no more than eight calls beyond what starting
// /bin/true makes (counted in startup_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "process_case.h"
#include "strace_log.h"

namespace fs = std::filesystem;

namespace {

// The same call under the names that 32-bit and 64-bit systems give it.
std::string plain_name(const std::string& call)
{
    static const std::map<std::string, std::string> plain = {
        {"openat", "open"},   {"newfstatat", "fstat"},  {"fstat64", "fstat"},
        {"statx", "fstat"},   {"fstatfs64", "fstatfs"}, {"pread64", "pread"},
        {"pwrite64", "pwrite"}};
    const auto found = plain.find(call);
    return found == plain.end() ? call : found->second;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string names_of(const std::vector<system_call>& calls)
{
    std::string names;
    for (const system_call& call : calls)
        names += plain_name(call.name) + " ";
    return names;
}

struct budget_case {
    const char* title;
    std::string head;  // followed by 1 MiB of plot
    bool fixed;
};

void PrintTo(const budget_case& c, std::ostream* os) { *os << c.title; }

class Budget : public testing::TestWithParam<budget_case> {};

TEST_P(Budget, MakesExactlyTheCallsTheJobNeeds)
{
    TOOL_OR_SKIP(strace, "strace");
    const budget_case& c = GetParam();
    std::string body;
    while (body.size() < (std::size_t{1} << 20))
        body += "PA1000,1000;PD2000,1000,2000,2000;PU;\r\n";
    const std::string plot = c.head + body;

    scratch_dir scratch;
    const fs::path file = scratch / "plot.prn";
    const fs::path on_plot = scratch / "plot.log";
    const fs::path whole = scratch / "whole.log";
    write_file(file, plot);
    // The absolute name, so that the open matches the path strace follows.
    const child_result result =
        run_child({strace, "-qq", "-s", "0", "-o", on_plot.string(), "-P", file.string(),
                   "-E", "ASAN_OPTIONS=detect_leaks=0", tarvek_program().string(), file.string()},
                  scratch.path());
    ASSERT_EQ(result.status, c.fixed ? 0 : 1) << result.out << result.err;
    EXPECT_EQ(read_file(file), c.fixed ? fixed + plot.substr(14) : plot);

    const std::vector<system_call> calls = parse_strace_log(read_file(on_plot));
    const std::string expected =
        c.fixed ? "open fstat fstatfs pread pwrite close " : "open fstat fstatfs pread close ";
    ASSERT_EQ(names_of(calls), expected);
    EXPECT_NE(calls[0].args.find("O_RDWR"), std::string::npos) << calls[0].args;
    for (const char* flag : {"O_CREAT", "O_TRUNC", "O_APPEND"})
        EXPECT_EQ(calls[0].args.find(flag), std::string::npos) << calls[0].args;
    // 14 bytes at offset 0, both ways, and whole.
    EXPECT_TRUE(ends_with(calls[3].args, ", 14, 0")) << calls[3].args;
    EXPECT_EQ(calls[3].result, 14);
    if (c.fixed) {
        EXPECT_TRUE(ends_with(calls[4].args, ", 14, 0")) << calls[4].args;
        EXPECT_EQ(calls[4].result, 14);
    }
    EXPECT_EQ(calls.back().result, 0) << "the close";

#ifdef TARVEK_SANITIZE
    GTEST_SKIP() << "a sanitized build makes calls of its own at the start and the end";
#endif
    // The whole run: after the plot's close only the message, in one write.
    ASSERT_EQ(run_child({strace, "-qq", "-s", "0", "-o", whole.string(),
                         tarvek_program().string(), file.string()},
                        scratch.path())
                  .status,
              1)
        << "the second run rejects the plot";
    std::vector<system_call> run = parse_strace_log(read_file(whole));
    std::size_t close_at = run.size();
    for (std::size_t i = 0; i < run.size(); ++i)
        if (run[i].name == "close" && i > 0 && plain_name(run[i - 1].name) == "pread")
            close_at = i;
    ASSERT_LT(close_at, run.size()) << names_of(run);
    std::vector<system_call> after(run.begin() + static_cast<long>(close_at) + 1, run.end());
    // Under qemu-user, strace traces the emulator, whose own heap may grow
    // as it translates the last of the program: a brk the program cannot
    // make on the host, since the emulator keeps the guest's to itself.
    if (program_is_emulated)
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [](const system_call& call) { return call.name == "brk"; }),
                    after.end());
    ASSERT_EQ(names_of(after), "write exit_group ");
    const std::string rejected = not_fixable(file.string());
    EXPECT_TRUE(ends_with(after[0].args, ", " + std::to_string(rejected.size()))) << after[0].args;
    EXPECT_EQ(after[0].result, static_cast<long long>(rejected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    MebibytePlots, Budget,
    testing::Values(budget_case{"Fixed", quattro + ";", true},
                    budget_case{"AlreadyFixed", fixed + ";", false},
                    budget_case{"DiffersAtTheLastByte", quattro.substr(0, 13) + "J;", false}),
    [](const auto& test) { return std::string(test.param.title); });

// A plot shorter than the header cannot match it, which its size says
// before a byte is read.
TEST(Budget, AShortPlotIsNotRead)
{
    TOOL_OR_SKIP(strace, "strace");
    scratch_dir scratch;
    const fs::path file = scratch / "short.prn";
    const fs::path log = scratch / "strace.log";
    write_file(file, quattro.substr(0, 13));
    const child_result result =
        run_child({strace, "-qq", "-o", log.string(), "-P", file.string(), "-E",
                   "ASAN_OPTIONS=detect_leaks=0", tarvek_program().string(), file.string()},
                  scratch.path());
    EXPECT_EQ(result.out, not_fixable(file.string()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(names_of(parse_strace_log(read_file(log))), "open fstat close ");
}

// Whatever the name's length, up to the longest argument Linux passes
// (MAX_ARG_STRLEN, 128 KiB with its zero byte), the message is one call
// on standard output: a log opened with O_APPEND keeps it whole.
TEST(Budget, AMessageWithALongNameIsOneCall)
{
    TOOL_OR_SKIP(strace, "strace");
    scratch_dir scratch;
    write_file(scratch / "plot.prn", fixed + ";");
    const fs::path log = scratch / "strace.log";
    std::string path_long;  // a fixed plot, the longest name a path may be
    while (path_long.size() + 2 + 8 < 4096)
        path_long += "./";
    path_long += "plot.prn";
    std::string argument_long;  // no such file: too long a path
    while (argument_long.size() + 2 + 11 <= 131071)
        argument_long += "./";
    argument_long += "missing.prn";
    const std::pair<std::string, std::string> cases[] = {
        {path_long, not_fixable(path_long)}, {argument_long, open_failed(argument_long)}};
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE("a name of " + std::to_string(name.size()) + " bytes");
        const child_result result =
            run_child({strace, "-qq", "-s", "0", "-e", "trace=write,writev,pwrite64,pwritev",
                       "-o", log.string(), tarvek_program().string(), name},
                      scratch.path());
        EXPECT_EQ(result.out, message);
        EXPECT_EQ(result.status, 1);
        std::vector<system_call> on_output;
        for (const system_call& call : parse_strace_log(read_file(log)))
            if (call.args.rfind("1, ", 0) == 0)
                on_output.push_back(call);
        ASSERT_EQ(on_output.size(), 1u) << names_of(on_output);
        EXPECT_EQ(on_output[0].result, static_cast<long long>(message.size()));
    }
}

}  // namespace
