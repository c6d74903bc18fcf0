// tarvek: makes a Quattro HPGL plot file readable by Corvantaris by
// rewriting its 14-byte header in place.
//
// Everything the program decides is here, once, for every system it is
// built for: which outcome a run has, what it says and with which exit
// status, when the plot is read, when it is written and how a half-made
// write is undone.  Nothing here needs a C library, so the DOS build,
// which has none, includes it as it is.
//
// Each system supplies its primitives as the static members of one struct
// (os_posix.cpp, os_win.cpp, os_dos.cpp) and hands the first argument to
// fix_plot().  What that struct, Os below, must supply:
//
//   plot, no_plot, name_char       a handle, its "none" value, the name's unit
//   plot open_for_update(name)     an existing file, for reading and writing,
//                                  never created or truncated, never on a
//                                  standard handle; no_plot if refused
//   plot_kind examine(plot)        what the plot is, without reading it
//   int read_header(plot, bytes)   up to header_size bytes from offset 0:
//                                  how many were read (fewer only at the
//                                  end of the plot), or unreadable
//   size_t write_at_start(plot, bytes, count)
//                                  the first count bytes at offset 0: how
//                                  many reached the system (count if all)
//   bool flush(plot)               the writes so far sent on to the file;
//                                  false if the system reports a failure
//   int read_back(plot, bytes)     the header_size bytes at offset 0 as the
//                                  plot now holds them: how many were read,
//                                  or unreadable; or not_read_back on a
//                                  system whose flush and close are its
//                                  checks
//   bool close(plot)               false if the system reports a failure
//   void say(message, name)        one message on standard output: its two
//                                  texts and the name between them, each
//                                  left out where nullptr; a failure is
//                                  ignored, since a message that cannot be
//                                  written changes neither what is done to
//                                  the file nor the exit status
//
// tests/support/memory_os.h is such a system, whose one file lives in
// memory and whose every call can be made to fail: the place to watch the
// core decide.
#pragma once

namespace tarvek {

// No standard header is included: the DOS build has no C library, and the
// host's C++ headers want the host's.
using size_t = decltype(sizeof 0);

constexpr size_t header_size = 14;

// 14 bytes as a value, with begin() and end() for a range-for loop; an
// aggregate, so that the two headers below are constants.
struct header {
    unsigned char bytes[header_size];  // NOLINT(misc-non-private-member-variables-in-classes)

    [[nodiscard]] constexpr const unsigned char* data() const { return bytes; }
    [[nodiscard]] unsigned char* data() { return bytes; }
    [[nodiscard]] constexpr unsigned char operator[](size_t at) const { return bytes[at]; }
    [[nodiscard]] constexpr const unsigned char* begin() const { return bytes; }
    [[nodiscard]] constexpr const unsigned char* end() const { return bytes + header_size; }
};

// What Quattro writes at the start of a plot: ESC . ( switches the plotter
// on, then IN; AP; PU; SI.  Neither header is followed by a zero byte.
constexpr header quattro_header = {{
    0x1B, '.', '(', 'I', 'N', ';', 'A', 'P', ';', 'P', 'U', ';', 'S', 'I'}};

// The same length with AP and SI turned into pen-up instructions, so no
// later byte moves and whatever followed SI now follows the last PU.
constexpr header fixed_header = {{
    0x1B, '.', '(', 'I', 'N', ';', 'P', 'U', ';', 'P', 'U', ';', 'P', 'U'}};

// Every word the program says, on standard output.  A message about the
// file puts the file's name, exactly as it was given, between its two
// halves: the name is only ever written out, never read as a format.
//
// TARVEK_LINE_END is what a line ends with in the bytes written: a line
// feed, which the C runtime of a text-mode stream turns into the system's
// line end; a system whose layer writes bytes as they are (DOS) defines it
// as "\r\n" before it includes this file.  Macros, not constants: string
// literals are joined at compile time.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#ifndef TARVEK_LINE_END
#define TARVEK_LINE_END "\n"
#endif
#define NL TARVEK_LINE_END
// NOLINTEND(cppcoreguidelines-macro-usage)

// One message, said with one call: the text before the name, the name and
// the text after it.  A message with no text after the name (nullptr) has
// no name in it, and neither has the one said when no name was given.
struct message {
    const char* before_name;
    const char* after_name;
};

constexpr int exit_fixed = 0;
constexpr int exit_failed = 1;

// How a run ends: src/outcomes.def's rows, in its order.  An int, not a
// byte: the DOS build then needs no widening to index the table.
// The table is read through a macro, once for each of its uses, so that
// its rows are written once.
enum class outcome {
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define TARVEK_OUTCOME(name, status, may_hold_a_write, before_name, after_name) name,
#include "outcomes.def"
};

// Packed: a row of the DOS build, whose pointers are 4 bytes, takes 10
// bytes rather than 12, and every byte of tarvek.com counts.
struct [[gnu::packed]] outcome_facts {
    message said;
    unsigned char exit_status;
    // A write may have reached the plot, so a close that fails afterwards
    // leaves its header unknown: the run ends in header_damaged instead.
    bool may_hold_a_write;
};

// Each outcome's message, exit status and whether the plot may hold a
// part of a write, in the order of the enum.  Aligned to two bytes: left
// to itself, g++ for x86-64 aligns an array this large to 32 and pads the
// constant data before it, and the Windows program's constant data fits
// one 512-byte block of its file only without that padding.  Not to one:
// s390x reaches data at even addresses alone, and its linker fails on an
// object at an odd one.
alignas(2) constexpr outcome_facts outcomes[] = {
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define TARVEK_OUTCOME(name, status, may_hold_a_write, before_name, after_name) \
    {{before_name, after_name}, status, may_hold_a_write},
#include "outcomes.def"
};
#undef NL

constexpr size_t outcome_count = sizeof outcomes / sizeof outcomes[0];

constexpr const outcome_facts& facts(outcome which)
{
    return outcomes[static_cast<size_t>(which)];
}

// What the system can tell of an open plot before a byte of it is read.
enum class plot_kind {
    disk_file,     // a regular file on a disk, whose bytes stay as written
    too_short,     // a disk file of fewer than header_size bytes
    not_a_file,    // a device, pipe, FIFO, terminal or kernel pseudo file
    unexaminable,  // the system failed to say
};

// What Os::read_header and Os::read_back give when the system reports an
// error.
constexpr int unreadable = -1;
// What Os::read_back gives on a system that does not read its writes back:
// its flush and its close are its checks.
constexpr int not_read_back = -2;

// Whether got bytes read from offset 0 are the header wanted, compared one
// at a time up to the first that differs.  Fewer than 14 cannot be.
inline bool reads_as(int got, const header& bytes, const header& wanted)
{
    if (got != static_cast<int>(header_size))
        return false;
    for (size_t at = 0; at < header_size; ++at)
        if (bytes[at] != wanted[at])
            return false;
    return true;
}

// Whether the header just written is in the plot, as far as the system can
// tell: it flushed the write, and where it reads writes back, the 14 bytes
// at offset 0 are that header.  The read-back comes straight after the
// write: DOSBox shows a lost host write only at the first seek after it.
template <class Os>
bool holds(typename Os::plot plot, const header& written)
{
    if (!Os::flush(plot))
        return false;
    header bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init): looked at only once read whole
    const int got = Os::read_back(plot, bytes);
    return got == not_read_back || reads_as(got, bytes, written);
}

// Everything between the open and the close: what is read, what is
// written, and how the run ends unless the close fails.
template <class Os>
outcome judge(typename Os::plot plot)
{
    // Only a disk file is read: a FIFO, a pipe, a terminal or a serial port
    // would wait for bytes that may never come, the null device has none,
    // and a kernel pseudo file takes a write as a new setting.
    switch (Os::examine(plot)) {
    case plot_kind::unexaminable:
        return outcome::read_failed;
    case plot_kind::not_a_file:
    case plot_kind::too_short:
        return outcome::not_fixable;
    case plot_kind::disk_file:
        break;
    }

    header bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init): looked at only once read whole
    const int got = Os::read_header(plot, bytes);
    if (got == unreadable)
        return outcome::read_failed;
    // A plot that ended before 14 bytes cannot match.
    if (!reads_as(got, bytes, quattro_header))
        return outcome::not_fixable;

    const size_t went_out = Os::write_at_start(plot, fixed_header.data(), header_size);
    if (went_out == header_size && holds<Os>(plot, fixed_header))
        return outcome::fixed;
    if (went_out == 0)
        return outcome::write_refused;
    // A write that stopped part-way, or that the system could not show in
    // the plot, may have left a header that is neither: put back the
    // Quattro bytes it replaced, which fit wherever the first part did, so
    // that a later run can still fix the plot.  The user is told when that
    // too may have failed.
    if (Os::write_at_start(plot, quattro_header.data(), went_out) == went_out &&
        holds<Os>(plot, quattro_header))
        return outcome::write_undone;
    return outcome::header_damaged;
}

// Opens, judges and closes the plot: how the run ends.
template <class Os>
outcome fix_named_plot(const typename Os::name_char* name)
{
    const typename Os::plot plot = Os::open_for_update(name);
    if (plot == Os::no_plot)
        return outcome::open_failed;
    const outcome verdict = judge<Os>(plot);
    // The close is the last chance for the system to report that a write
    // did not reach the file, and nothing can be put back after it:
    // success is claimed only once it succeeded.
    if (!Os::close(plot) && facts(verdict).may_hold_a_write)
        return outcome::header_damaged;
    return verdict;
}

// The whole run, given the first argument or nullptr when there is none:
// says the outcome's message and returns its exit status.
template <class Os>
int fix_plot(const typename Os::name_char* name)
{
    // The one message is said once the plot is closed: whatever state the
    // standard handles are in, no word of it can reach the plot.
    const outcome_facts& end = facts(name == nullptr ? outcome::usage : fix_named_plot<Os>(name));
    // A copy: a packed row's message may lie at any address, and a
    // reference wants it aligned.
    const message said = end.said;
    Os::say(said, said.after_name != nullptr ? name : nullptr);
    return end.exit_status;
}

}  // namespace tarvek
