// Memory at the floor: the program fixes a plot in an address space no
// larger than its build's budget (bench/'s figure for that kind of build
// and a margin, set in this folder's CMakeLists.txt), so that a program
// that grows past it fails here; and a limit well below the budget stops
// it before it touches the plot, so the limit is seen to hold at all.
#include <gtest/gtest.h>

#include "process_case.h"

namespace {

const std::string plot = quattro + plot_body;

// The build's budget, in KiB; none (0) for a sanitized build.
constexpr unsigned long address_space_kib = TARVEK_ADDRESS_SPACE_KIB;

std::vector<std::string> under_address_space(const std::string& prlimit, unsigned long kib)
{
    return {prlimit, "--as=" + std::to_string(kib * 1024), tarvek_program().string()};
}

// Kills: posix/message-buffer-grown.
TEST(Memory, AFixFitsTheBuildsAddressSpaceBudget)
{
    if (address_space_kib == 0)
        GTEST_SKIP() << "a sanitized build's runtime reserves terabytes for its shadow";
    if (program_is_emulated)
        GTEST_SKIP() << "under qemu-user-static the limit holds the emulator: its 128 MiB of "
                        "translated code, and a 32-bit machine's whole 4 GiB that it reserves";
    TOOL_OR_SKIP(prlimit, "prlimit");
    const process_case c = {"WithinBudget", {{"plot.prn", plot}}, {}, {"plot.prn"},
                            success_message, 0, {{"plot.prn", fixed + plot_body}}};
    check_case(c, [&](const scratch_dir&) {
        return under_address_space(prlimit, address_space_kib);
    });
}

TEST(Memory, AQuarterOfTheBudgetStopsTheProgramBeforeThePlot)
{
    if (address_space_kib == 0)
        GTEST_SKIP() << "a sanitized build's runtime reserves terabytes for its shadow";
    if (program_is_emulated)
        GTEST_SKIP() << "under qemu-user-static the limit holds the emulator, not the program";
    TOOL_OR_SKIP(prlimit, "prlimit");
    scratch_dir scratch;
    write_file(scratch / "plot.prn", plot);
    std::vector<std::string> command = under_address_space(prlimit, address_space_kib / 4);
    command.emplace_back("plot.prn");
    const child_result result = run_child(command, scratch.path());
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(scratch / "plot.prn"), plot);
}

}  // namespace
