// The shared core's decisions, on a system whose file lives in memory and
// whose calls fail on demand: the failures a child process cannot be made
// to meet on every build, what is read, when a half-made or unconfirmed
// header is put back, and what is said when that fails too.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"
#include "memory_os.h"
#include "table.h"

namespace {

using table::operator<<;

const std::string plot = quattro + plot_body;

struct core_case {
    const char* title;
    std::string bytes;
    std::function<void(memory_state&)> arrange;
    int status;
    std::string said;  // with \n line ends
    std::string bytes_after;
    std::string calls;  // on the open plot, in order
};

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

// The faults of one write and the checks after it.
write_fault stops_after(long bytes)
{
    write_fault f;
    f.stops_after = bytes;
    return f;
}
write_fault lands_only(long bytes)
{
    write_fault f;
    f.lands_only = bytes;
    return f;
}
write_fault flush_fails()
{
    write_fault f;
    f.flush_fails = true;
    return f;
}
write_fault reads_back(int bytes)
{
    write_fault f;
    f.read_back_gets = bytes;
    return f;
}
// DOSBox on a host that refuses the write: every byte is reported written,
// and the seek before the read-back ends at the end of the file.
write_fault host_refuses(long landed)
{
    write_fault f = lands_only(landed);
    f.read_back_gets = 0;
    return f;
}
std::function<void(memory_state&)> faults(std::vector<write_fault> list)
{
    return [list](memory_state& s) { s.faults = list; };
}
// A system whose flush and close are its checks, as POSIX and Windows.
std::function<void(memory_state&)> no_read_back(std::vector<write_fault> list = {})
{
    return [list](memory_state& s) {
        s.reads_back = false;
        s.faults = list;
    };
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
    EXPECT_EQ(system.calls, c.calls);
    expect_every_run_sound();
}

using tarvek::plot_kind;

const std::string fix = "examine read write flush read-back close";
const std::string undo = "examine read write flush read-back write flush read-back close";
const std::string cut_short_undo = "examine read write write flush read-back close";
// The file after the fixed header's first bytes went out, and the Quattro
// header's first bytes after them.
std::string mixed(std::size_t fixed_bytes, std::size_t quattro_bytes = 0)
{
    return quattro.substr(0, quattro_bytes) + fixed.substr(quattro_bytes, fixed_bytes) +
           plot.substr(quattro_bytes + fixed_bytes);
}

const core_case cases[] = {
    {"Fixes", plot, {}, 0, success_message, fixed + plot_body, fix},
    {"FixesExactlyTheHeader", quattro, {}, 0, success_message, fixed, fix},
    {"FixesWhereFlushAndCloseAreTheChecks", plot, no_read_back(), 0, success_message,
     fixed + plot_body, fix},
    {"RefusedOpen", plot, [](auto& s) { s.opens = false; }, 1, open_failed("p.prn"), plot, ""},
    // Too short to match: known from the size, nothing is read.
    {"Empty", "", {}, 1, not_fixable("p.prn"), "", "examine close"},
    {"OneByteShort", quattro.substr(0, 13), {}, 1, not_fixable("p.prn"), quattro.substr(0, 13),
     "examine close"},
    // A system that cannot tell the size first finds it in a short read.
    {"ShortReadIsNoMatch", quattro.substr(0, 13), [](auto& s) { s.size_known = false; }, 1,
     not_fixable("p.prn"), quattro.substr(0, 13), "examine read close"},
    // Kills (with the system's filling of what it did not deliver):
    // core/header-check-trusts-the-count.
    {"EmptyAndItsSizeUnknown", "", [](auto& s) { s.size_known = false; }, 1,
     not_fixable("p.prn"), "", "examine read close"},
    // The plot shrank after it was examined: fewer bytes than asked for, or
    // none, are no match, whatever the buffer held.
    {"ShrinksBeforeTheRead", plot, [](auto& s) { s.read_gets = 7; }, 1, not_fixable("p.prn"),
     plot, "examine read close"},
    {"ShrinksToNothingBeforeTheRead", plot, [](auto& s) { s.read_gets = 0; }, 1,
     not_fixable("p.prn"), plot, "examine read close"},
    {"DiffersAtTheFirstByte", "X" + quattro, {}, 1, not_fixable("p.prn"), "X" + quattro,
     "examine read close"},
    {"AlreadyFixed", fixed + plot_body, {}, 1, not_fixable("p.prn"), fixed + plot_body,
     "examine read close"},
    {"DiffersAtTheLastByte", quattro.substr(0, 13) + "J", {}, 1, not_fixable("p.prn"),
     quattro.substr(0, 13) + "J", "examine read close"},
    {"NotAFileIsNeverRead", plot, [](auto& s) { s.kind = plot_kind::not_a_file; }, 1,
     not_fixable("p.prn"), plot, "examine close"},
    // The system could not say what the file is: that is no verdict on it.
    {"UnexaminableIsAReadError", plot, [](auto& s) { s.kind = plot_kind::unexaminable; }, 1,
     read_failed("p.prn"), plot, "examine close"},
    {"ReadFails", plot, [](auto& s) { s.read_fails = true; }, 1, read_failed("p.prn"), plot,
     "examine read close"},
    // Nothing went out: nothing to put back or to check.
    {"WriteRefusedWhole", plot, [](auto& s) { s.write_stops_after = 0; }, 1,
     write_failed("p.prn"), plot, "examine read write close"},
    // Part of the new header went out: the Quattro bytes it replaced are
    // put back, so that a later run can still fix the plot.
    {"WriteStopsPartWay", plot, [](auto& s) { s.write_stops_after = 7; }, 1,
     write_failed("p.prn"), plot, cut_short_undo},

    // The write said it went out whole, but the header is not what reads
    // back: the Quattro header is put back and checked the same way.
    {"ReadBackFindsNothing", plot, faults({reads_back(0)}), 1, write_failed("p.prn"), plot,
     undo},
    {"ReadBackStopsShort", plot, faults({reads_back(13)}), 1, write_failed("p.prn"), plot, undo},
    {"ReadBackFails", plot, faults({reads_back(tarvek::unreadable)}), 1, write_failed("p.prn"),
     plot, undo},
    {"ReadBackShowsOtherBytes", plot, faults({lands_only(7)}), 1, write_failed("p.prn"), plot,
     undo},
    // The host refused part of the write once (a FUSE file system, a
    // network share); the restore went through.
    {"HostWriteCutShortOnce", plot, faults({host_refuses(7)}), 1, write_failed("p.prn"), plot,
     undo},
    // A full host disk: nothing lands, nothing reads back, the restore's
    // read-back fails too though the plot is whole.  The program cannot
    // know: it says the header may be damaged.
    {"HostDiskFull", plot, faults({host_refuses(0), host_refuses(0)}), 1,
     header_damaged("p.prn"), plot, undo},
    // A write taken into the cache and failed at write-back.
    {"FlushFails", plot, no_read_back({flush_fails()}), 1, write_failed("p.prn"), plot,
     "examine read write flush write flush read-back close"},

    // The restore fails, or cannot be shown to have worked.
    {"RestoreStopsPartWay", plot, faults({stops_after(7), stops_after(3)}), 1,
     header_damaged("p.prn"), mixed(4, 3), "examine read write write close"},
    {"RestoreRefusedWhole", plot, faults({stops_after(7), stops_after(0)}), 1,
     header_damaged("p.prn"), mixed(7), "examine read write write close"},
    {"RestoreFlushFails", plot, no_read_back({flush_fails(), flush_fails()}), 1,
     header_damaged("p.prn"), plot, "examine read write flush write flush close"},
    {"RestoreReadsBackNothing", plot, faults({stops_after(7), reads_back(0)}), 1,
     header_damaged("p.prn"), plot, cut_short_undo},
    {"RestoreReadBackFails", plot, faults({reads_back(0), reads_back(tarvek::unreadable)}), 1,
     header_damaged("p.prn"), plot, undo},
    {"RestoreReadsBackOtherBytes", plot, faults({lands_only(7), lands_only(3)}), 1,
     header_damaged("p.prn"), mixed(4, 3), undo},

    // The header has reached the system, but it said the close failed:
    // nothing can be put back after the close.
    {"CloseFailsAfterTheFix", plot, [](auto& s) { s.close_fails = true; }, 1,
     header_damaged("p.prn"), fixed + plot_body, fix},
    {"CloseFailsAfterARestore",
     plot,
     [](auto& s) {
         s.write_stops_after = 7;
         s.close_fails = true;
     },
     1, header_damaged("p.prn"), plot, cut_short_undo},
    {"CloseFailsAfterAWriteThatWentNowhere",
     plot,
     [](auto& s) {
         s.write_stops_after = 0;
         s.close_fails = true;
     },
     1, write_failed("p.prn"), plot, "examine read write close"},
    {"CloseFailsAfterARejection", fixed + plot_body, [](auto& s) { s.close_fails = true; }, 1,
     not_fixable("p.prn"), fixed + plot_body, "examine read close"},
    // Nothing was written before the read failed: the header is as it was.
    {"CloseFailsAfterAFailedRead",
     plot,
     [](auto& s) {
         s.read_fails = true;
         s.close_fails = true;
     },
     1, read_failed("p.prn"), plot, "examine read close"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Core, testing::ValuesIn(cases),
                         table::by_title());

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

// Each of the 14 bytes counts: a plot that differs from the Quattro header
// in any one of them is left as it is.
// Kills: core/header-check-skips-first-byte, core/header-check-skips-last-byte.
TEST(Core, EveryByteOfTheHeaderCounts)
{
    for (std::size_t at = 0; at < tarvek::header_size; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at) + " differs");
        std::string other = plot;
        other[at] = static_cast<char>(other[at] ^ 0x20);
        memory_state& system = fresh_system(other);
        EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), 1);
        EXPECT_EQ(system.said, not_fixable("p.prn"));
        EXPECT_EQ(system.bytes, other);
        EXPECT_EQ(system.writes, 0);
    }
}

// However the header's write fails, once part of it has reached the plot,
// and however its restore fails, the user is told that the header may be
// damaged, and never more than one restore is tried.
TEST(Core, EveryFailedRestoreSaysTheHeaderMayBeDamaged)
{
    const std::pair<const char*, write_fault> header_faults[] = {
        {"stops after 7", stops_after(7)},   {"lands 7 of 14", lands_only(7)},
        {"host refuses 7", host_refuses(7)}, {"flush fails", flush_fails()},
        {"reads back 13", reads_back(13)},   {"read-back fails", reads_back(tarvek::unreadable)}};
    const std::pair<const char*, write_fault> restore_faults[] = {
        {"stops after 1", stops_after(1)},   {"refused whole", stops_after(0)},
        {"lands 1", lands_only(1)},          {"lands none", lands_only(0)},
        {"host refuses all", host_refuses(0)}, {"flush fails", flush_fails()},
        {"reads back nothing", reads_back(0)}, {"reads back 13", reads_back(13)},
        {"read-back fails", reads_back(tarvek::unreadable)}};
    for (const auto& [header_title, header_fault] : header_faults) {
        for (const auto& [restore_title, restore_fault] : restore_faults) {
            SCOPED_TRACE(std::string("the header's write ") + header_title +
                         ", the restore's " + restore_title);
            memory_state& system = fresh_system(plot);
            system.faults = {header_fault, restore_fault};
            EXPECT_EQ(tarvek::fix_plot<memory_os>("p.prn"), 1);
            EXPECT_EQ(system.said, header_damaged("p.prn"));
            EXPECT_EQ(system.writes, 2);
            EXPECT_EQ(system.bytes.substr(tarvek::header_size), plot_body);
            expect_every_run_sound();
        }
    }
}

}  // namespace
