// The fixed plot is still HPGL that a real reader takes: hp2xx renders the
// bundled example before and after the fix, and only before does it meet
// an instruction it has to pass over (AP).
#include <gtest/gtest.h>

#include "process_case.h"

namespace fs = std::filesystem;

namespace {

struct rendering {
    child_result run;
    std::string png;
};

rendering render(const std::string& hp2xx, const scratch_dir& scratch, const std::string& name)
{
    rendering result;
    result.run = run_child({hp2xx, "-m", "png", "-f", name + ".png", name}, scratch.path());
    if (fs::exists(scratch / (name + ".png")))
        result.png = read_file(scratch / (name + ".png"));
    return result;
}

TEST(HpglReader, RendersTheExampleBeforeAndAfterTheFix)
{
    TOOL_OR_SKIP(hp2xx, "hp2xx");
    scratch_dir scratch;
    const std::string example = read_file(TARVEK_EXAMPLE);
    ASSERT_EQ(example.substr(0, 14), quattro) << "the bundled example has been fixed";
    write_file(scratch / "plot.prn", example);
    const std::string png_signature = "\x89PNG\r\n\x1a\n";

    const rendering before = render(hp2xx, scratch, "plot.prn");
    EXPECT_EQ(before.run.status, 0) << before.run.err;
    EXPECT_EQ(before.png.substr(0, 8), png_signature);
    EXPECT_NE(before.run.err.find("AP: ignored"), std::string::npos) << before.run.err;
    EXPECT_NE(before.run.err.find("HPGL command(s) ignored: 1\n"), std::string::npos);

    const child_result fix = run_child({tarvek_program().string(), "plot.prn"}, scratch.path());
    ASSERT_EQ(fix.status, 0) << fix.out;

    const rendering after = render(hp2xx, scratch, "plot.prn");
    EXPECT_EQ(after.run.status, 0) << after.run.err;
    EXPECT_EQ(after.png.substr(0, 8), png_signature);
    EXPECT_GT(after.png.size(), 100u);
    EXPECT_NE(after.run.err.find("HPGL command(s) ignored: 0\n"), std::string::npos)
        << after.run.err;
}

}  // namespace
