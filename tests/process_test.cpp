// The program as a user meets it: run as a child in a scratch directory,
// judged by its standard output, its silent error stream, its exit status
// and the bytes, length, identity and time stamp of every file afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>

#include "process_case.h"

namespace fs = std::filesystem;

namespace {

using entry_set = std::set<fs::path>;

entry_set entries(const fs::path& dir)
{
    entry_set found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        found.insert(fs::relative(entry.path(), dir));
    return found;
}

}  // namespace

std::vector<std::string> run_directly(const scratch_dir&) { return {tarvek_program().string()}; }

// Makes the files of a case, lets launch adjust them and say how to start
// the program, runs it, and checks everything it may have touched.
void check_case(const process_case& c, const launcher& launch)
{
    scratch_dir scratch;
    const fs::path links = scratch / ".links";
    fs::create_directory(links);
    // A time stamp well in the past shows any write, even of equal bytes;
    // whole seconds, which every file system keeps exactly.
    const fs::file_time_type long_ago = std::chrono::floor<std::chrono::seconds>(
        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    for (const std::string& dir : c.dirs)
        fs::create_directories(scratch / dir);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        const fs::path file = scratch / c.files[i].name;
        fs::create_directories(file.parent_path());
        write_file(file, c.files[i].bytes);
        fs::last_write_time(file, long_ago);
        // A second name for the same file: a fix must be made in place.
        fs::create_hard_link(file, links / std::to_string(i));
    }
    std::vector<std::string> argv = launch(scratch);
    const entry_set before = entries(scratch.path());

    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const child_result result = run_child(argv, scratch.path());

    EXPECT_EQ(result.out, on_console(c.out));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(entries(scratch.path()), before) << "no file is made or removed";
    for (std::size_t i = 0; i < c.files.size(); ++i) {
        const plot_file& file = c.files[i];
        const fs::path path = scratch / file.name;
        const fs::path link = links / std::to_string(i);
        std::optional<std::string> expected;
        for (const plot_file& change : c.changed)
            if (change.name == file.name)
                expected = change.bytes;
        ASSERT_TRUE(fs::exists(path)) << file.name;
        EXPECT_TRUE(fs::equivalent(path, link)) << file.name << " is still the same file";
        EXPECT_EQ(read_file(link), expected.value_or(file.bytes)) << file.name;
        if (!expected) {
            EXPECT_TRUE(fs::last_write_time(path) == long_ago) << file.name << " was written";
        }
    }
}

namespace {

class Run : public testing::TestWithParam<process_case> {};

TEST_P(Run, SaysAndLeavesWhatItShould) { check_case(GetParam()); }

const std::string plot = quattro + plot_body;
const std::string fixed_plot = fixed + plot_body;

std::string with_byte(std::string bytes, std::size_t offset, char byte)
{
    bytes[offset] = byte;
    return bytes;
}

// A name that the system still opens, said in a message longer than the
// 4 KiB the POSIX layer gathers it in.
std::string long_name()
{
    std::string name;
    while (name.size() < 4050)
        name += "./";
    return name + "plot.prn";
}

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
    {"DirectoryIsRefused", {}, {"plots"}, {"plots"}, open_failed("plots"), 1, {}},
    {"EmptyNameIsRefused", {}, {}, {""}, open_failed(""), 1, {}},
    {"StarIsNotExpanded", {{"a.prn", plot}}, {}, {"*.prn"}, open_failed("*.prn"), 1, {}},
    {"QuestionMarkIsNotExpanded", {{"a.prn", plot}}, {}, {"?.prn"}, open_failed("?.prn"), 1, {}},
    {"OptionLikeNameIsAFileName", {}, {}, {"-h"}, open_failed("-h"), 1, {}},
    {"NameIsNeverAFormat",
     {{"100%s%n.prn", "%s%n"}},
     {},
     {"100%s%n.prn"},
     not_fixable("100%s%n.prn"),
     1,
     {}},
    {"NameWithBlanks", {{"my plot.prn", plot}}, {}, {"my plot.prn"}, success_message, 0,
     {{"my plot.prn", fixed_plot}}},
    // Kills: posix/message-buffer-never-emptied, posix/message-buffer-overrun.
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
#else
    // Names the Windows file system does not allow.
    {"WildcardCharactersAreTakenAsTheyAre",
     {{"p*t?.prn", plot}, {"plot.prn", plot}},
     {},
     {"p*t?.prn"},
     success_message,
     0,
     {{"p*t?.prn", fixed_plot}}},
    {"OptionLikeFileIsFixed", {{"-v", plot}}, {}, {"-v"}, success_message, 0,
     {{"-v", fixed_plot}}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Cases, Run, testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.title); });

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

}  // namespace
