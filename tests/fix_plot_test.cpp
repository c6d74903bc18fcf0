// The shared core's decisions, on a system whose file lives in memory and
// whose calls fail on demand: the failures a child process cannot be made
// to meet on every build, and how far the check reads.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "memory_os.h"

namespace {

const std::string plot = quattro + plot_body;

struct core_case {
    const char* title;
    std::string bytes;
    std::function<void(memory_state&)> arrange;
    int status;
    std::string said;        // with \n line ends
    std::string bytes_after;
    long bytes_read;         // taken from the file by the check
    int writes;
};

void PrintTo(const core_case& c, std::ostream* os) { *os << c.title; }

class Core : public testing::TestWithParam<core_case> {};

TEST_P(Core, DecidesWhatIsSaidReadAndWritten)
{
    const core_case& c = GetParam();
    memory_os::the = {};
    memory_os::the.bytes = c.bytes;
    if (c.arrange)
        c.arrange(memory_os::the);

    EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), c.status);
    EXPECT_EQ(memory_os::the.said, c.said);
    EXPECT_EQ(memory_os::the.bytes, c.bytes_after);
    EXPECT_EQ(memory_os::the.bytes_read, c.bytes_read);
    EXPECT_EQ(memory_os::the.writes, c.writes);
    EXPECT_EQ(memory_os::the.closes, memory_os::the.opens_made) << "every open plot is closed";
}

const core_case cases[] = {
    {"Fixes", plot, {}, 0, success_message, fixed + plot_body, 14, 1},
    {"RefusedOpen", plot, [](auto& s) { s.opens = false; }, 1, open_failed("p.prn"), plot, 0, 0},
    {"Empty", "", {}, 1, not_fixable("p.prn"), "", 0, 0},
    {"DiffersAtTheFirstByte", "X" + quattro, {}, 1, not_fixable("p.prn"), "X" + quattro, 1, 0},
    {"AlreadyFixedIsGivenUpAtOffsetSix", fixed + plot_body, {}, 1, not_fixable("p.prn"),
     fixed + plot_body, 7, 0},
    {"DiffersAtTheLastByte", quattro.substr(0, 13) + "J", {}, 1, not_fixable("p.prn"),
     quattro.substr(0, 13) + "J", 14, 0},
    {"OneByteShort", quattro.substr(0, 13), {}, 1, not_fixable("p.prn"), quattro.substr(0, 13),
     13, 0},
    {"DeviceIsNeverRead", plot, [](auto& s) { s.disk_file = false; }, 1, not_fixable("p.prn"),
     plot, 0, 0},
    {"ReadFailsAtTheStart", plot, [](auto& s) { s.unreadable_at = 0; }, 1, read_failed("p.prn"),
     plot, 0, 0},
    {"ReadFailsAtTheLastByte", plot, [](auto& s) { s.unreadable_at = 13; }, 1,
     read_failed("p.prn"), plot, 13, 0},
    {"RewindFails", plot, [](auto& s) { s.rewind_fails = true; }, 1, write_failed("p.prn"), plot,
     14, 0},
    {"WriteFails", plot, [](auto& s) { s.write_fails = true; }, 1, write_failed("p.prn"), plot,
     14, 1},
    // The header has reached the system, but it said the close failed.
    {"CloseFails", plot, [](auto& s) { s.close_fails = true; }, 1, write_failed("p.prn"),
     fixed + plot_body, 14, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, Core, testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.title); });

TEST(Core, NoNameShowsTheUsageAndOpensNothing)
{
    memory_os::the = {};
    EXPECT_EQ(tarvek::fix_plot<memory_os>(nullptr), 1);
    EXPECT_EQ(memory_os::the.said, usage_message);
    EXPECT_EQ(memory_os::the.opens_made, 0);
}

TEST(Core, RejectionIsSaidBeforeThePlotIsClosed)
{
    memory_os::the = {};
    memory_os::the.bytes = fixed;
    EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), 1);
    EXPECT_TRUE(memory_os::the.said_before_close);
}

}  // namespace
