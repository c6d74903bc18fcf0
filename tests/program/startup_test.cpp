// Start-up kept lean: a whole fix costs within 5 % of the instructions, and
// eight system calls, of what starting any dynamically linked program
// costs; the static musl program, the Linux archives', makes the calls of
// its start and of the job, and no more.  Instructions and calls, not
// seconds, so the figures hold on a loaded machine.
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
    TOOL_OR_SKIP(valgrind, "valgrind");
    TOOL_OR_SKIP(true_program, "true");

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
#ifdef TARVEK_MUSL
    // No loader, and a C library that starts in a few hundred: the job's
    // own instructions (2,726 were counted) with room for another musl,
    // and none for stdio or a heap.
    EXPECT_LE(fix, 3500u) << "the static program: " << fix << " instructions";
#endif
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
    TOOL_OR_SKIP(strace, "strace");
    TOOL_OR_SKIP(true_program, "true");
    scratch_dir scratch;
    write_file(scratch / "plot.prn", quattro + plot_body);
    const auto count_calls = [&](const std::vector<std::string>& command) {
        const fs::path log = scratch / "calls.log";
        run_child(under_strace(strace, log.string(), {}, command), scratch.path());
        return parse_strace_log(read_file(log)).size();
    };
    const std::size_t floor = count_calls({true_program});
    const std::size_t fix = count_calls({tarvek_program().string(), "plot.prn"});
    EXPECT_EQ(read_file(scratch / "plot.prn"), fixed + plot_body);
    EXPECT_LE(fix, floor + 8) << "tarvek: " << fix << " calls, true: " << floor;
}

// The static program's floor, from execve to exit_group: musl's start (the
// thread pointer, the thread's id), the two signals set aside, six calls
// on the plot and one write.  Where a standard descriptor is closed, the
// move above them adds its fcntl and its close.
// Kills: posix/open-by-the-c-library, posix/move-by-the-c-library.
TEST(Startup, TheStaticProgramMakesTheCallsOfItsStartAndTheJobAlone)
{
#ifndef TARVEK_MUSL
    GTEST_SKIP() << "the program links glibc, whose start makes calls of its own";
#endif
#if !defined(__x86_64__)
    GTEST_SKIP() << "the floor is the x86-64 program's: another machine's start differs";
#endif
    if (program_is_emulated)
        GTEST_SKIP() << "strace would count the emulator's calls";
    TOOL_OR_SKIP(strace, "strace");
    const std::string start = "execve arch_prctl set_tid_address rt_sigprocmask ";
    const struct {
        const char* title;
        const char* closing;  // what the shell closes before the program starts
        std::string calls;
    } cases[] = {
        {"standard descriptors open", "",
         start + "open fstat fstatfs pread64 pwrite64 close write exit_group "},
        {"standard input closed", "<&-",
         start + "open fcntl close fstat fstatfs pread64 pwrite64 close write exit_group "},
    };
    scratch_dir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        write_file(scratch / "plot.prn", quattro + plot_body);
        const fs::path log = scratch / "calls.log";
        // The shell closes the descriptor and starts the program in its
        // place: the program's calls are those from the last execve on.
        const child_result result =
            run_child(under_strace(strace, log.string(), {},
                                   {"/bin/sh", "-c", std::string("exec \"$0\" plot.prn ") + c.closing,
                                    tarvek_program().string()}),
                      scratch.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(scratch / "plot.prn"), fixed + plot_body);
        std::string names;
        for (const system_call& call : parse_strace_log(read_file(log))) {
            if (call.name == "execve")
                names.clear();
            names += call.name;
            names += ' ';
        }
        EXPECT_EQ(names, c.calls);
    }
}

}  // namespace
