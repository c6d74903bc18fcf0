// The program as a user meets it: run as a child in a scratch directory,
// judged by its standard output, its silent error stream, its exit status
// and the bytes, length, identity and time stamp of every file afterwards;
// the table of its cases, a second run on the plot it fixed, plots past
// 4 GiB, and on POSIX a parent that left signals blocked and pending.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>

#include "process_case.h"

namespace fs = std::filesystem;

namespace {

using table::operator<<;

class Run : public testing::TestWithParam<process_case> {};

TEST_P(Run, SaysAndLeavesWhatItShould) { check_case(GetParam()); }

const std::string plot = quattro + plot_body;
const std::string fixed_plot = fixed + plot_body;

std::string with_byte(std::string bytes, std::size_t offset, char byte)
{
    bytes[offset] = byte;
    return bytes;
}

// A name of some 4 KiB that the system still opens, said back whole: more
// than a small buffer of a layer's would hold.
std::string long_name()
{
    std::string name;
    while (name.size() < 4050)
        name += "./";
    return name + "plot.prn";
}

// A name of many lines, each of whose line feeds goes out as the texts' do
// (CR LF on Windows): the message grows by a byte a line past the name.
const std::string many_lines = "plot" + std::string(16, '\n') + ".prn";

const process_case cases[] = {
    {"NoArgumentShowsUsage", {}, {}, {}, usage_message, 1, {}},
    {"FixesAPlot", {{"plot.prn", plot}}, {}, {"plot.prn"}, success_message, 0,
     {{"plot.prn", fixed_plot}}},
    {"ExactlyTheHeaderIsFixed", {{"plot.prn", quattro}}, {}, {"plot.prn"}, success_message, 0,
     {{"plot.prn", fixed}}},
    {"OnlyTheFirstArgumentCounts",
     {{"plot.prn", plot}, {"other.prn", plot}},
     {},
     {"plot.prn", "other.prn", "missing.prn"},
     success_message,
     0,
     {{"plot.prn", fixed_plot}}},
    {"MissingFileIsNotCreated", {}, {}, {"missing.prn"}, open_failed("missing.prn"), 1, {}},
    // Kills: a converted name of one byte taken for a failed conversion.
    {"OneLetterNameIsSaid", {}, {}, {"x"}, open_failed("x"), 1, {}},
    // Kills: the Windows message built in a buffer of no size of its own,
    // over the start of the name's, where the CRs overtake the copy.
    {"NameOfManyLinesIsSaidLineByLine", {}, {}, {many_lines}, open_failed(many_lines), 1, {}},
    {"DirectoryIsRefused", {}, {"plots"}, {"plots"}, open_failed("plots"), 1, {}},
    {"EmptyNameIsRefused", {}, {}, {""}, open_failed(""), 1, {}},
    {"StarIsNotExpanded", {{"a.prn", plot}}, {}, {"*.prn"}, open_failed("*.prn"), 1, {}},
    {"QuestionMarkIsNotExpanded", {{"a.prn", plot}}, {}, {"?.prn"}, open_failed("?.prn"), 1, {}},
    {"OptionLikeNameIsAFileName", {}, {}, {"-h"}, open_failed("-h"), 1, {}},
    {"OptionLikeFileIsFixed", {{"-v", plot}}, {}, {"-v"}, success_message, 0,
     {{"-v", fixed_plot}}},
    {"NameIsNeverAFormat",
     {{"100%s%n.prn", "%s%n"}},
     {},
     {"100%s%n.prn"},
     not_fixable("100%s%n.prn"),
     1,
     {}},
    {"NameWithBlanks", {{"my plot.prn", plot}}, {}, {"my plot.prn"}, success_message, 0,
     {{"my plot.prn", fixed_plot}}},
    // Kills: win/name-buffer-too-small.
    {"LongNameIsSaidWhole", {{"plot.prn", fixed_plot}}, {}, {long_name()},
     not_fixable(long_name()), 1, {}},
    {"NameKeepsItsPathAndCase",
     {{"Plots/Sales.PRN", "IN;"}},
     {},
     {"Plots/Sales.PRN"},
     not_fixable("Plots/Sales.PRN"),
     1,
     {}},
    {"NullDeviceIsEmpty", {}, {}, {null_device}, not_fixable(null_device), 1, {}},
    {"EmptyFile", {{"e.prn", ""}}, {}, {"e.prn"}, not_fixable("e.prn"), 1, {}},
    {"OneByteShort", {{"s.prn", quattro.substr(0, 13)}}, {}, {"s.prn"}, not_fixable("s.prn"), 1,
     {}},
    {"AnotherByteFirst", {{"p.prn", "\n" + plot}}, {}, {"p.prn"}, not_fixable("p.prn"), 1, {}},
    {"DiffersInTheMiddle", {{"p.prn", with_byte(plot, 9, 'X')}}, {}, {"p.prn"},
     not_fixable("p.prn"), 1, {}},
    {"DiffersAtTheLastByte", {{"p.prn", with_byte(plot, 13, 'J')}}, {}, {"p.prn"},
     not_fixable("p.prn"), 1, {}},
    {"LetterCaseMatters", {{"p.prn", "\x1b.(in;ap;pu;si"s + plot_body}}, {}, {"p.prn"},
     not_fixable("p.prn"), 1, {}},
    {"AlreadyFixed", {{"p.prn", fixed_plot}}, {}, {"p.prn"}, not_fixable("p.prn"), 1, {}},
    {"PlainHpglWithoutTheDeviceControl", {{"p.prn", "IN;AP;PU;SI;"s + plot_body}}, {},
     {"p.prn"}, not_fixable("p.prn"), 1, {}},
#ifdef _WIN32
    // Names outside the ANSI code page open that very file, never a
    // look-alike, and are said back as typed (UTF-8 into a pipe).
    {"CyrillicName", {{"график.prn", plot}}, {}, {"график.prn"}, success_message, 0,
     {{"график.prn", fixed_plot}}},
    {"CjkName", {{"図面.prn", fixed_plot}}, {}, {"図面.prn"}, not_fixable("図面.prn"), 1, {}},
    {"EmojiName", {{"📈.prn", plot}}, {}, {"📈.prn"}, success_message, 0,
     {{"📈.prn", fixed_plot}}},
    {"LookAlikeIsNotTaken",
     {{"ŝ.prn", plot}, {"s.prn", plot}},
     {},
     {"ŝ.prn"},
     success_message,
     0,
     {{"ŝ.prn", fixed_plot}}},
    {"FullWidthReverseSolidusIsNoSeparator",
     {{"a＼plot.prn", plot}, {"a/plot.prn", plot}},
     {},
     {"a＼plot.prn"},
     success_message,
     0,
     {{"a＼plot.prn", fixed_plot}}},
    {"MissingNonAnsiNameIsSaidAsTyped", {{"s.prn", plot}}, {}, {"ŝ.prn"}, open_failed("ŝ.prn"), 1,
     {}},
    // A Windows parent may pass a name that is not valid UTF-16: here a high
    // surrogate with no low one after it (tests/support/child_process.cpp
    // passes the three bytes ED A0 80 on as that one unit).  The open
    // finds no such file, and the name is said as the conversion with
    // flags 0 gives it, U+FFFD in the surrogate's place, as Windows since
    // Vista and Wine give it (XP wrote the surrogate's own three bytes).
    // Wine takes flags for UTF-8 that Windows refuses, so no case here sees
    // a refused flag; but WC_ERR_INVALID_CHARS, the one flag Windows since
    // Vista takes, refuses this name under Wine as it does there (error
    // 1113), and the name it leaves out of the message fails the case: the
    // same slip that on XP, which takes no flag, would leave out every name.
    // Kills: win/name-refused-where-not-utf-16.
    {"NameWithAnUnpairedSurrogateIsSaidWithAReplacement", {}, {}, {"nosuch \xed\xa0\x80.prn"},
     open_failed("nosuch \xef\xbf\xbd.prn"), 1, {}},
#else
    // Names the Windows file system does not allow.
    {"WildcardCharactersAreTakenAsTheyAre",
     {{"p*t?.prn", plot}, {"plot.prn", plot}},
     {},
     {"p*t?.prn"},
     success_message,
     0,
     {{"p*t?.prn", fixed_plot}}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, Run, testing::ValuesIn(cases),
                         table::by_title());

TEST(Run, SecondRunRejectsTheFixedFile)
{
    scratch_dir scratch;
    write_file(scratch / "plot.prn", plot);
    const std::vector<std::string> argv = {tarvek_program().string(), "plot.prn"};

    const child_result first = run_child(argv, scratch.path());
    EXPECT_EQ(first.out, on_console(success_message));
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(read_file(scratch / "plot.prn"), fixed_plot);

    const fs::file_time_type fixed_at = std::chrono::floor<std::chrono::seconds>(
        fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::last_write_time(scratch / "plot.prn", fixed_at);
    const child_result second = run_child(argv, scratch.path());
    EXPECT_EQ(second.out, on_console(not_fixable("plot.prn")));
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(read_file(scratch / "plot.prn"), fixed_plot);
    EXPECT_TRUE(fs::last_write_time(scratch / "plot.prn") == fixed_at);
}

// A plot past 4 GiB, at sizes whose low 32 bits alone would say it is
// empty, too short to be one, or another size.
struct large_plot {
    const char* title;
    std::uintmax_t size;
};

class LargePlot : public testing::TestWithParam<large_plot> {};

// Kills: a size read from its low 32 bits alone (GetFileSizeEx's LowPart).
TEST_P(LargePlot, IsFixedInPlace)
{
    // Sparse, so that it costs no disk: only the header and the last bytes
    // are really there.
    const std::uintmax_t size = GetParam().size;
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

constexpr std::uintmax_t four_gibibytes = std::uintmax_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargePlot,
    testing::Values(large_plot{"FourGibibytes", four_gibibytes},
                    large_plot{"ThirteenBytesPastFourGibibytes", four_gibibytes + 13},
                    large_plot{"FiveGibibytesAndThree", (std::uintmax_t{5} << 30) + 3}),
    table::by_title());

#ifndef _WIN32
// A parent that has blocked signals and has one of them pending, as a
// shell's job control or a supervisor may leave it: the program adds the
// signals it blocks to that mask, so the pending one still waits when the
// run ends, and the fix and its status stand.
struct parents_mask {
    const char* title;
    parents_signals signals;
};

class ParentsMask : public testing::TestWithParam<parents_mask> {};

// Kills: posix/inherited-mask-replaced (SIG_BLOCK made SIG_SETMASK), where
// the pending signal ends the run as it starts to fix the plot: the status
// is then no exit's (-1).
TEST_P(ParentsMask, StaysBlockedAndThePlotIsFixed)
{
    const runner with_signals = [](const std::vector<std::string>& argv, const fs::path& cwd) {
        return run_child_with_signals(argv, cwd, GetParam().signals);
    };
    const process_case fix = {"Fix", {{"plot.prn", plot}}, {}, {"plot.prn"}, success_message, 0,
                              {{"plot.prn", fixed_plot}}};
    const process_case rejection = {"Rejection", {{"plot.prn", fixed_plot}}, {}, {"plot.prn"},
                                    not_fixable("plot.prn"), 1, {}};
    for (const process_case& c : {fix, rejection}) {
        SCOPED_TRACE(c.title);
        check_case(c, run_directly, with_signals);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parents, ParentsMask,
    testing::Values(parents_mask{"UserSignalPending", {{SIGUSR1, SIGTERM}, {SIGUSR1}}},
                    parents_mask{"TerminationPending", {{SIGUSR1, SIGTERM}, {SIGTERM}}},
                    // One the program blocks itself, already blocked: no
                    // change of its undoes the parent's.
                    parents_mask{"HangUpPendingBesideABlockedPipe", {{SIGPIPE}, {SIGHUP}}}),
    table::by_title());
#endif

}  // namespace
