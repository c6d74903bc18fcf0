// Writes src/outcomes.def's rows for the documents that show the program's
// messages (packaging/documents.cmake), into the folder it is given: for
// each outcome NAME, NAME.status (its exit status) and NAME.said (its
// message, a line as the program writes it on each line, the bell as
// (bell) where it rings, an empty line as (empty line), FILE the plot's
// name).  Built and run on the build machine, whatever machine the program
// is for.
#include <cstdio>
#include <string>

#include "tarvek.h"

namespace {

// Each outcome's name, in the enum's order, from the one list of them.
constexpr const char* outcome_names[] = {
#define TARVEK_OUTCOME(name, status, may_hold_a_write, before_name, after_name) #name,
#include "outcomes.def"
};
static_assert(sizeof outcome_names / sizeof outcome_names[0] == tarvek::outcome_count,
              "one name per row");

// One line of a message as a document shows it; false if it holds a byte
// no document can show.
bool shown(std::string line, std::string& out)
{
    std::string text;
    for (const char byte : line) {
        if (byte == '\a')
            text += text.empty() ? "(bell)" : " (bell)";
        else if (byte < ' ' || byte == '\x7f')
            return false;
        else
            text += (text == "(bell)" ? " " : "") + std::string(1, byte);
    }
    out += (text.empty() ? "(empty line)" : text) + "\n";
    return true;
}

bool written(const std::string& path, const std::string& text)
{
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool put = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && put;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: print-outcomes FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    for (tarvek::size_t at = 0; at < tarvek::outcome_count; ++at) {
        const tarvek::message& said = tarvek::outcomes[at].said;
        std::string message = said.before_name;
        // As fix_plot says it: the usage message is said with no name.
        if (said.after_name != nullptr)
            message += (at == static_cast<tarvek::size_t>(tarvek::outcome::usage) ? "" : "FILE") +
                       std::string(said.after_name);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        std::string lines;
        bool showable = true;
        for (std::string::size_type from = 0; showable;) {
            const auto end = message.find('\n', from);
            showable = shown(message.substr(from, end - from), lines);
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        const std::string name = folder + "/" + outcome_names[at];
        if (!showable || !written(name + ".said", lines) ||
            !written(name + ".status", std::to_string(tarvek::outcomes[at].exit_status))) {
            std::fprintf(stderr, "print-outcomes: outcome %s cannot be shown\n", outcome_names[at]);
            return 1;
        }
    }
    return 0;
}
