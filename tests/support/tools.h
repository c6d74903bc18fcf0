// The tools some tests run beside the program (tools.def lists them), each
// found in one way, and the one way a test that needs one is skipped when
// it is missing: saying which tool, from which package, and what cannot
// be tested without it.
#pragma once

#include <string>

// The full name of a program on PATH, or nothing (POSIX only).
std::string find_program(const std::string& name);

// Why the tests of a missing tool are skipped.
std::string not_installed(const std::string& name);

// Declares variable as the full name of the tool, or skips the test,
// saying why.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): GTEST_SKIP returns from the test itself
#define TOOL_OR_SKIP(variable, name)                 \
    const std::string variable = find_program(name); \
    if ((variable).empty())                          \
    GTEST_SKIP() << not_installed(name)
