// Start-up kept lean: a whole fix costs within 5 % of the instructions, and
// eight system calls, of what starting any dynamically linked program
// costs.  Instructions and calls, not seconds, so the figures hold on a
// loaded machine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "process_case.h"
#include "strace_log.h"

namespace fs = std::filesystem;

namespace {

// Instructions callgrind counts for a whole run, or 0 if it did not say.
unsigned long long instructions(const std::string& valgrind, std::vector<std::string> command,
                                const fs::path& cwd)
{
    command.insert(command.begin(),
                   {valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null"});
    const child_result result = run_child(command, cwd);
    const std::string marker = "Collected : ";
    const std::size_t at = result.err.find(marker);
    return at == std::string::npos ? 0 : std::strtoull(result.err.c_str() + at + marker.size(),
                                                       nullptr, 10);
}

TEST(Startup, AFixCostsWithinATwentiethOfStartingTrue)
{
#ifdef TARVEK_SANITIZE
    GTEST_SKIP() << "a sanitized build carries its runtime";
#endif
    if (program_is_emulated)
        GTEST_SKIP() << "callgrind would count the emulator's instructions";
    if (sizeof(void*) != 8)
        GTEST_SKIP() << "the floor, the system's true, is a 64-bit program";
    const std::string valgrind = find_program("valgrind");
    const std::string true_program = find_program("true");
    if (valgrind.empty() || true_program.empty())
        GTEST_SKIP() << "valgrind or true is not installed";

    scratch_dir scratch;
    write_file(scratch / "plot.prn", quattro + plot_body);
    const unsigned long long floor = instructions(valgrind, {true_program}, scratch.path());
    const unsigned long long fix =
        instructions(valgrind, {tarvek_program().string(), "plot.prn"}, scratch.path());
    ASSERT_GT(floor, 0u);
    ASSERT_GT(fix, 0u);
    EXPECT_EQ(read_file(scratch / "plot.prn"), fixed + plot_body);
    EXPECT_LE(static_cast<double>(fix), 1.05 * static_cast<double>(floor))
        << "tarvek: " << fix << " instructions, true: " << floor;
}

// Everything a fix costs beyond starting a program with the same loader
// and C library: two signals set aside in one call, six calls on the plot,
// one write.
TEST(Startup, AFixMakesAtMostEightSystemCallsMoreThanTrue)
{
#ifdef TARVEK_SANITIZE
    GTEST_SKIP() << "a sanitized build carries its runtime";
#endif
    if (sizeof(void*) != 8)
        GTEST_SKIP() << "the floor, the system's true, is a 64-bit program";
    if (program_is_emulated)
        GTEST_SKIP() << "strace would count the emulator's calls";
    const std::string strace = find_program("strace");
    const std::string true_program = find_program("true");
    if (strace.empty() || true_program.empty())
        GTEST_SKIP() << "strace or true is not installed";
    scratch_dir scratch;
    write_file(scratch / "plot.prn", quattro + plot_body);
    const auto count_calls = [&](const std::vector<std::string>& command) {
        const fs::path log = scratch / "calls.log";
        std::vector<std::string> argv = {strace, "-qq", "-o", log.string()};
        argv.insert(argv.end(), command.begin(), command.end());
        run_child(argv, scratch.path());
        return parse_strace_log(read_file(log)).size();
    };
    const std::size_t floor = count_calls({true_program});
    const std::size_t fix = count_calls({tarvek_program().string(), "plot.prn"});
    EXPECT_EQ(read_file(scratch / "plot.prn"), fixed + plot_body);
    EXPECT_LE(fix, floor + 8) << "tarvek: " << fix << " calls, true: " << floor;
}

}  // namespace
