// What strace -o wrote: one system call a line, name(args) = result.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Turns a strace log into a list of calls in the log's order, each line split into name, arguments
// and decimal result.
struct system_call {
    std::string name;
    std::string args;
    long long result;
};

inline std::vector<system_call> parse_strace_log(const std::string& log)
{
    std::vector<system_call> calls;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find('(');
        // The last " = " counts, as a quoted argument may hold one too; exit and signal lines have
        // none and are skipped.
        const std::size_t equals = line.rfind(" = ");
        if (open == std::string::npos || equals == std::string::npos)
            continue;
        const std::size_t close = line.rfind(')', equals);
        // strtoll stops at the first non-digit, so "-1 ENOENT" gives -1 and "?" gives 0.
        calls.push_back({line.substr(0, open), line.substr(open + 1, close - open - 1),
                         std::strtoll(line.c_str() + equals + 3, nullptr, 10)});
    }
    return calls;
}
