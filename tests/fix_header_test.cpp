// What no child process can show: how far into the stream the check reads
// (stdio reads ahead, so the system calls do not tell).
#include <gtest/gtest.h>

#include <cstdio>

#include "fixtures.h"
#include "tarvek.h"

namespace {

struct read_case {
    const char* title;
    std::string bytes;
    tarvek::outcome outcome;
    long position_after;  // how many bytes were taken from the stream
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.title; }

class FixHeader : public testing::TestWithParam<read_case> {};

TEST_P(FixHeader, TakesNoByteBeyondTheFirstDifference)
{
    const read_case& c = GetParam();
    std::FILE* const stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), stream), c.bytes.size());
    std::rewind(stream);

    EXPECT_EQ(tarvek::fix_header(stream), c.outcome);
    EXPECT_EQ(std::ftell(stream), c.position_after);
    std::fclose(stream);
}

const read_case cases[] = {
    {"Empty", "", tarvek::outcome::not_fixable, 0},
    {"DiffersAtTheFirstByte", "X" + quattro, tarvek::outcome::not_fixable, 1},
    {"AlreadyFixed", fixed + plot_body, tarvek::outcome::not_fixable, 7},
    {"DiffersAtTheLastByte", quattro.substr(0, 13) + "J" + plot_body,
     tarvek::outcome::not_fixable, 14},
    {"OneByteShort", quattro.substr(0, 13), tarvek::outcome::not_fixable, 13},
};

INSTANTIATE_TEST_SUITE_P(Streams, FixHeader, testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.title); });

}  // namespace
