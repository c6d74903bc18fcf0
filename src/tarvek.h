// tarvek: makes a Quattro HPGL plot file readable by Corvantaris by
// rewriting its 14-byte header in place.
//
// Everything the program decides is here, once, for every system it is
// built for: which message, which exit status, when the plot is read, when
// it is written.  Each system supplies its primitives as the static members
// of one struct (os_posix.cpp, os_win.cpp, os_dos.cpp) and hands the first
// argument to fix_plot(); nothing here needs a C library, so the DOS build,
// which has none, includes it as it is.
#pragma once

#include <array>
#include <cstddef>

namespace tarvek {

constexpr std::size_t header_size = 14;

// What Quattro writes at the start of a plot: ESC . ( switches the plotter
// on, then IN; AP; PU; SI.  Neither header is followed by a zero byte.
constexpr std::array<unsigned char, header_size> quattro_header = {
    0x1B, '.', '(', 'I', 'N', ';', 'A', 'P', ';', 'P', 'U', ';', 'S', 'I'};

// The same length with AP and SI turned into pen-up instructions, so no
// later byte moves and whatever followed SI now follows the last PU.
constexpr std::array<unsigned char, header_size> fixed_header = {
    0x1B, '.', '(', 'I', 'N', ';', 'P', 'U', ';', 'P', 'U', ';', 'P', 'U'};

// Every word the program says, on standard output, with \n for the
// system's line end.  A message about the file puts the file's name,
// exactly as it was given, between its two halves: the name is only ever
// written out, never read as a format.
constexpr char banner_text[] =
    "\a\nTARVEK v1.0 makes a Quattro HPGL plot file compatible with Corvantaris";
constexpr char syntax_text[] = "\nSyntax:  TARVEK filename.ext\n";
constexpr char success_text[] = "\aTARVEK successful.\n";

struct named_message {
    const char* before_name;
    const char* after_name;
};
constexpr named_message open_failed = {"\nUnable to open ", "\a\n"};
constexpr named_message not_fixable = {
    "\a\n", " is not a 'fixable' plot file, or it's already been fixed.\n"};
constexpr named_message read_failed = {"\nUnable to read ", "\a\n"};
constexpr named_message write_failed = {"\nUnable to write ", "\a\n"};

constexpr int exit_fixed = 0;
constexpr int exit_failed = 1;

// What Os::read_byte gives besides a byte (0 to 255).
constexpr int end_of_plot = -1;
constexpr int unreadable = -2;

enum class header_check { matches, differs, read_error };

// Takes the plot's bytes one at a time from offset 0 and stops at the first
// that differs from the Quattro header, so a short or foreign file is given
// up there and nothing past offset 13 is ever read.
template <class Os>
header_check check_header(typename Os::plot plot)
{
    for (const unsigned char expected : quattro_header) {
        const int byte = Os::read_byte(plot);
        if (byte == unreadable)
            return header_check::read_error;
        if (byte != expected)
            return header_check::differs;
    }
    return header_check::matches;
}

template <class Os>
void say(const named_message& message, const typename Os::name_char* name)
{
    Os::say(message.before_name);
    Os::say_name(name);
    Os::say(message.after_name);
}

// The whole run, given the first argument or nullptr when there is none.
// Returns the exit status.  What Os must supply, all static:
//
//   plot, no_plot, name_char        a handle, its "none" value, the name's unit
//   plot open_for_update(name)      an existing file, for reading and writing,
//                                   never created or truncated; no_plot if refused
//   bool is_disk_file(plot)         a regular file, not a device, pipe or FIFO
//   int read_byte(plot)             0 to 255, end_of_plot or unreadable
//   bool rewind(plot)               back to offset 0
//   bool write_header(plot, bytes)  all header_size bytes, handed to the system
//   bool close(plot)                false if the system reports a failure
//   void say(text), say_name(name)  standard output; a failure is ignored
//
// A message that cannot be written changes neither what is done to the
// file nor the exit status, so say() reports nothing back.
template <class Os>
int fix_plot(const typename Os::name_char* name)
{
    if (name == nullptr) {
        Os::say(banner_text);
        Os::say(syntax_text);
        return exit_failed;
    }

    const typename Os::plot plot = Os::open_for_update(name);
    if (plot == Os::no_plot) {
        say<Os>(open_failed, name);
        return exit_failed;
    }

    // Only a disk file is read: a FIFO, a pipe, a terminal or a serial port
    // would wait for bytes that may never come, and the null device has
    // none.  Nothing has been read or written, so the close cannot matter.
    header_check check = header_check::differs;
    if (Os::is_disk_file(plot))
        check = check_header<Os>(plot);
    switch (check) {
    case header_check::differs:
        say<Os>(not_fixable, name);
        static_cast<void>(Os::close(plot));
        return exit_failed;
    case header_check::read_error:
        say<Os>(read_failed, name);
        static_cast<void>(Os::close(plot));
        return exit_failed;
    case header_check::matches:
        break;
    }

    if (!Os::rewind(plot) || !Os::write_header(plot, fixed_header)) {
        static_cast<void>(Os::close(plot));
        say<Os>(write_failed, name);
        return exit_failed;
    }
    // The close is the last chance for the system to report that the
    // header did not reach the file; success is claimed only after it.
    if (!Os::close(plot)) {
        say<Os>(write_failed, name);
        return exit_failed;
    }
    Os::say(success_text);
    return exit_fixed;
}

}  // namespace tarvek
