// The shared core's decisions, on a system whose file lives in memory and
// whose calls fail on demand: the failures a child process cannot be made
// to meet on every build, what is read, and when a half-made header is
// put back.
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
    std::string said;  // with \n line ends
    std::string bytes_after;
    int reads;
    int writes;
};

void PrintTo(const core_case& c, std::ostream* os) { *os << c.title; }

memory_state& fresh_system(const std::string& bytes)
{
    memory_os::the = {};
    memory_os::the.bytes = bytes;
    return memory_os::the;
}

// What holds for every run, whatever its outcome.
void expect_every_run_sound()
{
    const memory_state& s = memory_os::the;
    EXPECT_EQ(s.closes, s.opens_made) << "every open plot is closed";
    EXPECT_FALSE(s.said_while_open) << "nothing is said while the plot is open";
    EXPECT_LE(s.furthest_read, tarvek::header_size) << "nothing past offset 13 is read";
}

class Core : public testing::TestWithParam<core_case> {};

TEST_P(Core, DecidesWhatIsSaidReadAndWritten)
{
    const core_case& c = GetParam();
    memory_state& system = fresh_system(c.bytes);
    if (c.arrange)
        c.arrange(system);

    EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), c.status);
    EXPECT_EQ(system.said, c.said);
    EXPECT_EQ(system.bytes, c.bytes_after);
    EXPECT_EQ(system.reads, c.reads);
    EXPECT_EQ(system.writes, c.writes);
    expect_every_run_sound();
}

using tarvek::plot_kind;

const core_case cases[] = {
    {"Fixes", plot, {}, 0, success_message, fixed + plot_body, 1, 1},
    {"FixesExactlyTheHeader", quattro, {}, 0, success_message, fixed, 1, 1},
    {"RefusedOpen", plot, [](auto& s) { s.opens = false; }, 1, open_failed("p.prn"), plot, 0, 0},
    // Too short to match: known from the size, nothing is read.
    {"Empty", "", {}, 1, not_fixable("p.prn"), "", 0, 0},
    {"OneByteShort", quattro.substr(0, 13), {}, 1, not_fixable("p.prn"), quattro.substr(0, 13),
     0, 0},
    // A system that cannot tell the size first finds it in a short read.
    {"ShortReadIsNoMatch", quattro.substr(0, 13), [](auto& s) { s.size_known = false; }, 1,
     not_fixable("p.prn"), quattro.substr(0, 13), 1, 0},
    {"DiffersAtTheFirstByte", "X" + quattro, {}, 1, not_fixable("p.prn"), "X" + quattro, 1, 0},
    {"AlreadyFixed", fixed + plot_body, {}, 1, not_fixable("p.prn"), fixed + plot_body, 1, 0},
    {"DiffersAtTheLastByte", quattro.substr(0, 13) + "J", {}, 1, not_fixable("p.prn"),
     quattro.substr(0, 13) + "J", 1, 0},
    {"NotAFileIsNeverRead", plot, [](auto& s) { s.kind = plot_kind::not_a_file; }, 1,
     not_fixable("p.prn"), plot, 0, 0},
    // The system could not say what the file is: that is no verdict on it.
    {"UnexaminableIsAReadError", plot, [](auto& s) { s.kind = plot_kind::unexaminable; }, 1,
     read_failed("p.prn"), plot, 0, 0},
    {"ReadFails", plot, [](auto& s) { s.read_fails = true; }, 1, read_failed("p.prn"), plot, 1,
     0},
    {"WriteRefusedWhole", plot, [](auto& s) { s.write_stops_after = 0; }, 1,
     write_failed("p.prn"), plot, 1, 1},
    // Part of the new header went out: the Quattro bytes it replaced are
    // put back, so that a later run can still fix the plot.
    {"WriteStopsPartWay", plot, [](auto& s) { s.write_stops_after = 7; }, 1,
     write_failed("p.prn"), plot, 1, 2},
    // The header has reached the system, but it said the close failed.
    {"CloseFailsAfterTheFix", plot, [](auto& s) { s.close_fails = true; }, 1,
     write_failed("p.prn"), fixed + plot_body, 1, 1},
    {"CloseFailsAfterARejection", fixed + plot_body, [](auto& s) { s.close_fails = true; }, 1,
     not_fixable("p.prn"), fixed + plot_body, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, Core, testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.title); });

TEST(Core, NoNameShowsTheUsageAndOpensNothing)
{
    fresh_system("");
    EXPECT_EQ(tarvek::fix_plot<memory_os>(nullptr), 1);
    EXPECT_EQ(memory_os::the.said, usage_message);
    EXPECT_EQ(memory_os::the.opens_made, 0);
}

// Wherever a write stops, the plot afterwards is the plot before, and a
// second run on a system that takes the whole header fixes it.
TEST(Core, AHeaderWriteThatStopsAnywhereIsUndone)
{
    for (long stops_after = 1; stops_after < static_cast<long>(tarvek::header_size);
         ++stops_after) {
        SCOPED_TRACE("the write stops after " + std::to_string(stops_after) + " bytes");
        memory_state& system = fresh_system(plot);
        system.write_stops_after = stops_after;
        EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), 1);
        EXPECT_EQ(system.said, write_failed("p.prn"));
        EXPECT_EQ(system.bytes, plot);
        expect_every_run_sound();

        const std::string left = system.bytes;
        memory_state& again = fresh_system(left);
        EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), 0);
        EXPECT_EQ(again.bytes, fixed + plot_body);
    }
}

}  // namespace
