// One run of the program described as data: the files it finds, what it
// is told, and what it must say and leave behind.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fixtures.h"
#include "table.h"
#include "tools.h"

struct plot_file {
    std::string name;
    std::string bytes;
};

struct process_case {
    const char* title;
    std::vector<plot_file> files;   // made in the scratch directory first
    std::vector<std::string> dirs;  // likewise
    std::vector<std::string> args;  // after the program's name
    std::string out;                // with \n line ends
    int status;
    std::vector<plot_file> changed;  // every other file must stay as it was
};

using table::operator<<;

// Called once the files are made: may change them, and returns the command
// that starts the program, with anything in front of it.
using launcher = std::function<std::vector<std::string>(const scratch_dir&)>;
std::vector<std::string> run_directly(const scratch_dir&);

// Runs the command and collects what the program says: run_child, unless
// a test gives the program's standard output another way.
using runner = std::function<child_result(const std::vector<std::string>& argv,
                                          const std::filesystem::path& cwd)>;

void check_case(const process_case& c, const launcher& launch = run_directly,
                const runner& run = run_child);
