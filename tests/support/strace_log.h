// A program run under strace, and what strace -o wrote: one system call a
// line, name(args) = result.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// strace's command line: quiet, its log in LOG, the sanitizer's leak check
// off in the program it starts (its report would make calls of its own),
// then the options given and the command.
inline std::vector<std::string> under_strace(const std::string& strace, const std::string& log,
                                             const std::vector<std::string>& options,
                                             const std::vector<std::string>& command)
{
    std::vector<std::string> argv = {strace, "-qq", "-o", log, "-E", "ASAN_OPTIONS=detect_leaks=0"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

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
        const std::size_t equals = line.rfind(" = ");
        if (open == std::string::npos || equals == std::string::npos)
            continue;
        const std::size_t close = line.rfind(')', equals);
        calls.push_back({line.substr(0, open), line.substr(open + 1, close - open - 1),
                         std::strtoll(line.c_str() + equals + 3, nullptr, 10)});
    }
    return calls;
}

// The bytes of the strings among a call's arguments, as strace quotes them
// (in full with -s and -xx): a path, the buffer of a read or a write, or
// every buffer of a writev, one after another.  The first only, if asked.
inline std::string quoted_bytes(const system_call& call, bool first_only = false)
{
    const std::string& args = call.args;
    std::string bytes;
    for (std::size_t at = args.find('"'); at != std::string::npos; at = args.find('"', at + 1)) {
        for (++at; at < args.size() && args[at] != '"'; ++at) {
            if (args[at] != '\\' || at + 1 >= args.size()) {
                bytes += args[at];
                continue;
            }
            const char escaped = args[++at];
            if (escaped == 'x') {
                bytes += static_cast<char>(std::stoi(args.substr(at + 1, 2), nullptr, 16));
                at += 2;
            } else if (escaped >= '0' && escaped <= '7') {
                std::size_t digits = 1;
                while (digits < 3 && args[at + digits] >= '0' && args[at + digits] <= '7')
                    ++digits;
                bytes += static_cast<char>(std::stoi(args.substr(at, digits), nullptr, 8));
                at += digits - 1;
            } else {
                const std::string plain = "abfnrtv";
                const std::size_t which = plain.find(escaped);
                bytes += which == std::string::npos ? escaped : "\a\b\f\n\r\t\v"[which];
            }
        }
        if (first_only)
            break;
    }
    return bytes;
}

// The same call under the names that 32-bit and 64-bit systems give it.
inline std::string plain_call_name(const std::string& call)
{
    for (const auto& [name, plain] : {std::pair{"openat", "open"}, {"newfstatat", "fstat"},
                                      {"fstat64", "fstat"}, {"statx", "fstat"},
                                      {"fstatfs64", "fstatfs"}, {"pread64", "pread"},
                                      {"pwrite64", "pwrite"}, {"fcntl64", "fcntl"}})
        if (call == name)
            return plain;
    return call;
}
