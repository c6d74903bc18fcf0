// Runs the built program as a child process and collects what it says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct child_result {
    int status = -1;  // the exit status, or -1 if it did not exit normally
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

// argv[0] is looked up on PATH unless it holds a directory.  The child runs
// in cwd with the environment of the test.  On Windows each argument goes
// on as UTF-16, a surrogate written in UTF-8's three bytes (ED A0 80 to
// ED BF BF) as that one unit, paired or not.
child_result run_child(const std::vector<std::string>& argv,
                       const std::filesystem::path& cwd);

#ifdef _WIN32
// The same with the child's standard output on output, an inheritable
// handle (or none, a null one), which is closed once the child has it;
// out stays empty.  On Windows a child still running after half a minute
// is ended, and the run throws.
child_result run_child_with_output(const std::vector<std::string>& argv,
                                   const std::filesystem::path& cwd, void* output);
#else
// What a parent leaves the program besides its descriptors, as a shell's
// job control or a supervisor may: signals it has blocked, and of those
// the ones already sent to it, pending.  Both survive the exec.
struct parents_signals {
    std::vector<int> blocked;
    std::vector<int> pending;  // each of them blocked too
};
child_result run_child_with_signals(const std::vector<std::string>& argv,
                                   const std::filesystem::path& cwd,
                                   const parents_signals& signals);
#endif

// The program under test, which the build puts beside the test runner.
std::filesystem::path tarvek_program();

// Under qemu-user-static the kernel starts the emulator in the program's
// place: a tool that counts instructions counts the emulator's.
#ifdef TARVEK_EMULATED
inline constexpr bool program_is_emulated = true;
#else
inline constexpr bool program_is_emulated = false;
#endif
