/*
 * Looks a tool up on PATH and words the skip message from a table expanded out of tools.def; the
 * search never consults the table, so an unlisted tool can still be found.
 */
#include "tools.h"

#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

struct tool {
    const char* name;
    const char* package;
    // Becomes the subject of "will be skipped", so it must read as a plural phrase.
    const char* needed_by;
};

constexpr tool tools[] = {
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): tools.def is a list of TOOL(...) lines
#define TOOL(name, package, needed_by) {name, package, needed_by},
#include "tools.def"
#undef TOOL
};

}  // namespace

#ifndef _WIN32
std::string find_program(const std::string& name)
{
    const char* const path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    // With "/a:/b" start runs 0, 3, 6, and 6 passes the size 5, ending the loop.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}
#endif

std::string not_installed(const std::string& name)
{
    for (const tool& t : tools)
        if (name == t.name)
            return name + " is not installed (Debian: " + t.package + "): " + t.needed_by +
                   " will be skipped";
    // A name without a table entry still gets a usable reason.
    return name + " is not installed";
}
