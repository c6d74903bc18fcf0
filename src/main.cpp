// tarvek FILE: rewrites the Quattro header of an HPGL plot in place.
//
// The messages go to standard output in text mode, so a line feed becomes
// the platform's line end.  Their results are not checked on purpose: a
// message that cannot be written changes neither the outcome nor the exit
// status.  The file name is only ever an argument to a format.
#include <cstdio>

#include "tarvek.h"

using namespace tarvek;

#ifdef __MINGW32__
// The name goes to the open as it was typed: the runtime's start-up must
// not expand * and ? in it, whichever way the toolchain was configured.
extern "C" {
int _dowildcard = 0;  // NOLINT: the runtime's own name
}
#endif

// cppcheck-suppress constParameter ; the signature main must have
int main(int argc, char* argv[])
{
    if (argc < 2) {
        static_cast<void>(std::fputs(banner_text, stdout));
        static_cast<void>(std::fputs(syntax_text, stdout));
        return exit_failed;
    }
    const char* const name = argv[1];

    // "r+b": the file must exist, is neither created nor truncated, and no
    // byte is translated, whatever line ends or end-of-file bytes it holds.
    std::FILE* const plot = std::fopen(name, "r+b");
    if (plot == nullptr) {
        static_cast<void>(std::printf(open_failed_format, name));
        return exit_failed;
    }

    switch (fix_header(plot)) {
    case outcome::not_fixable:
        static_cast<void>(std::printf(not_fixable_format, name));
        // Only read from: the close cannot change the file or the outcome.
        static_cast<void>(std::fclose(plot));
        return exit_failed;
    case outcome::not_written:
        static_cast<void>(std::fclose(plot));
        static_cast<void>(std::printf(write_failed_format, name));
        return exit_failed;
    case outcome::fixed:
        break;
    }

    // The close is the last chance for the system to report that the
    // header did not reach the file; success is claimed only after it.
    if (std::fclose(plot) != 0) {
        static_cast<void>(std::printf(write_failed_format, name));
        return exit_failed;
    }
    static_cast<void>(std::fputs(success_text, stdout));
    return exit_fixed;
}
