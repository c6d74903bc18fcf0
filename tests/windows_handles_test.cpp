// Windows: a plot that another program holds open, as an editor or a
// viewer may, and a named pipe given as the plot.
#include <gtest/gtest.h>

#include <random>

#include <windows.h>

#include "process_case.h"

namespace {

const std::string plot = quattro + plot_body;

// How the other program opened the plot.
struct holder {
    const char* title;
    DWORD access;
    DWORD shares;
    bool fixed;  // whether the program can fix the plot meanwhile
};

void PrintTo(const holder& h, std::ostream* os) { *os << h.title; }

class HeldOpen : public testing::TestWithParam<holder> {};

// Kills: win/open-shares-no-reading, win/open-shares-no-writing.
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

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldOpen,
    testing::Values(holder{"Reader", GENERIC_READ, read_and_write, true},
                    holder{"Writer", GENERIC_WRITE, read_and_write, true},
                    holder{"ReaderAndWriter", GENERIC_READ | GENERIC_WRITE, read_and_write, true},
                    // The holder's own terms: nobody else may write meanwhile.
                    holder{"ReaderWhoSharesOnlyReading", GENERIC_READ, FILE_SHARE_READ, false}),
    [](const auto& test) { return std::string(test.param.title); });

// A named pipe is no file: it is rejected, and nothing is read from it or
// written to it, whether the program may write to it or only read.
struct pipe_case {
    const char* title;
    DWORD access;  // the pipe's own end
};

void PrintTo(const pipe_case& c, std::ostream* os) { *os << c.title; }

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
    [](const auto& test) { return std::string(test.param.title); });

}  // namespace
