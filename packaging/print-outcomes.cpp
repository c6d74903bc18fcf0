// Prints src/tarvek.h's table of outcomes as CMake code, for the documents
// that show the program's messages (packaging/messages.cmake): each
// outcome's name, exit status and message, the message in the escaped form
// README.md shows, \a the bell, \n a line end (\r a carriage return, which
// no message of a text-mode build holds) and FILE the plot's name.
// Built and run on the build machine, whatever machine the program is for.
#include <cstdio>
#include <string>

#include "tarvek.h"

namespace {

// Each outcome's name, in the enum's order, from the one list of them.
constexpr const char* outcome_names[] = {
#define TARVEK_OUTCOME(name, status, may_hold_a_write, before_name, after_name) #name,
#include "outcomes.def"
};
static_assert(sizeof outcome_names / sizeof outcome_names[0] == tarvek::outcome_count, "one name per row");

// False when the text holds a byte no document can show.
bool escape(const char* text, std::string& out)
{
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text == '\a')
            out += "\\a";
        else if (*text == '\n')
            out += "\\n";
        else if (*text == '\r')
            out += "\\r";
        else if (*text < ' ' || *text == '\x7f')
            return false;
        else
            out += *text;
    }
    return true;
}

}  // namespace

int main()
{
    std::string names;
    std::string rows;
    for (tarvek::size_t at = 0; at < tarvek::outcome_count; ++at) {
        const auto which = static_cast<tarvek::outcome>(at);
        const tarvek::outcome_facts& row = tarvek::facts(which);
        const char* const name = outcome_names[at];
        std::string before;
        std::string after;
        const bool shown = escape(row.said.before_name, before) && escape(row.said.after_name, after);
        const std::string said = before + (which != tarvek::outcome::usage && row.said.after_name != nullptr ? "FILE" : "") + after;
        if (!shown || said.find("]==]") != std::string::npos) {
            std::fprintf(stderr, "print-outcomes: outcome %d cannot be shown\n",
                         static_cast<int>(at));
            return 1;
        }
        names += std::string(names.empty() ? "" : " ") + name;
        rows += std::string("set(tarvek_outcome_status_") + name + " " +
                std::to_string(row.exit_status) + ")\n";
        rows += std::string("set(tarvek_outcome_said_") + name + " [==[" + said + "]==])\n";
    }
    std::printf("set(tarvek_outcomes %s)\n%s", names.c_str(), rows.c_str());
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
