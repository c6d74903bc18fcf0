// The DOS program's splitting of its command tail (src/dos_tail.h), built
// for this machine, on the table of tails the DOSBox suite hands the
// program itself (tests/dos/tail_cases.txt).  Here AddressSanitizer, in
// the sanitize build, sees a read past the tail or a write past the
// argument, which on DOS lands in the stack or the program unseen.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos_tail.h"

namespace {

struct tail_case {
    std::string title;
    std::string bytes;  // from 80h of the prefix, the length byte first
    bool named;
    std::string name;
};

int hex_digit(char c)
{
    const char* const digits = "0123456789abcdef";
    const char* const at = std::strchr(digits, std::tolower(static_cast<unsigned char>(c)));
    return at == nullptr || c == '\0' ? -1 : static_cast<int>(at - digits);
}

// The table's escapes, as printf %b reads them: \xHH, \r, \t and \\.
std::string unescaped(const std::string& text)
{
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            bytes += text[at];
            continue;
        }
        const char kind = text[++at];
        if (kind == 'r') {
            bytes += '\r';
        } else if (kind == 't') {
            bytes += '\t';
        } else if (kind == 'x' && at + 2 < text.size() && hex_digit(text[at + 1]) >= 0 &&
                   hex_digit(text[at + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[at + 1]) * 16 + hex_digit(text[at + 2]));
            at += 2;
        } else {
            ADD_FAILURE() << "an escape the table may not use: \\" << kind << " in " << text;
        }
    }
    return bytes;
}

std::vector<tail_case> table_of_tails()
{
    std::ifstream file(TARVEK_DOS_TAIL_CASES);
    EXPECT_TRUE(file) << "cannot read " << TARVEK_DOS_TAIL_CASES;
    std::vector<tail_case> cases;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string title, bytes, outcome, name;
        std::getline(fields, title, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, outcome, '\t');
        std::getline(fields, name, '\t');
        EXPECT_TRUE(outcome == "usage" || outcome == "name") << "no outcome in: " << line;
        cases.push_back({title, unescaped(bytes), outcome == "name", unescaped(name)});
    }
    return cases;
}

// The prefix the splitting reads, as DOS holds it: a global, so that
// AddressSanitizer marks what lies past its 256 bytes.
dos_tail::program_segment_prefix prefix;

void hand_over(const std::string& bytes)
{
    std::memset(&prefix, 0, sizeof prefix);
    ASSERT_LE(bytes.size(), 1 + sizeof prefix.tail) << "a tail is at most 128 bytes from 80h";
    std::memcpy(&prefix.tail_length, bytes.data(), bytes.size());
}

// The argument, and behind it bytes that the splitting must leave alone:
// without AddressSanitizer too, a write past the argument shows there.
struct guarded_argument {
    char argument[dos_tail::tail_capacity];
    char guard[8];
};
constexpr char untouched = '\x5a';

// Kills: tail_capacity = tail_room - 1, and tail_room + (1-1): the last
// byte of a full tail, or its ending zero, lands past the argument.
// Kills: dos/tail-read-past-its-room, under AddressSanitizer: the read
// goes on past the prefix.
TEST(DosTail, FirstArgumentOfEachTailOfTheTable)
{
    const std::vector<tail_case> cases = table_of_tails();
    ASSERT_GE(cases.size(), 10U) << "the table of tails is missing or cut short";
    for (const tail_case& c : cases) {
        SCOPED_TRACE(c.title);
        hand_over(c.bytes);
        guarded_argument out{};
        std::memset(&out, untouched, sizeof out);
        const bool named = dos_tail::first_argument<prefix>(out.argument);
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(sizeof out.guard, untouched))
            << "written past the argument's " << dos_tail::tail_capacity << " bytes";
        const void* const end = std::memchr(out.argument, '\0', sizeof out.argument);
        ASSERT_NE(end, nullptr) << "the argument has no ending zero";
        if (c.named) {
            EXPECT_EQ(std::string(out.argument), c.name);
        }
    }
}

}  // namespace
