// A process case made, run and judged: everything the program may have
// touched, checked once the run is over.
#include "process_case.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>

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
void check_case(const process_case& c, const launcher& launch, const runner& run)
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
    const child_result result = run(argv, scratch.path());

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

