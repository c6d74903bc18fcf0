// tarvek: makes a Quattro HPGL plot file readable by Corvantaris by
// rewriting its 14-byte header in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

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

// Every word the program says, on standard output.  %s is the file name
// exactly as it was given.
constexpr char banner_text[] =
    "\a\nTARVEK v1.0 makes a Quattro HPGL plot file compatible with Corvantaris";
constexpr char syntax_text[] = "\nSyntax:  TARVEK filename.ext\n";
constexpr char open_failed_format[] = "\nUnable to open %s\a\n";
constexpr char not_fixable_format[] =
    "\a\n%s is not a 'fixable' plot file, or it's already been fixed.\n";
constexpr char write_failed_format[] = "\nUnable to write %s\a\n";
constexpr char success_text[] = "\aTARVEK successful.\n";

constexpr int exit_fixed = 0;
constexpr int exit_failed = 1;

enum class outcome {
    fixed,         // the fixed header is written and flushed at offset 0
    not_fixable,   // the stream does not begin with the Quattro header
    not_written,   // it does, but it could not be rewound or written
};

// Checks and patches the header of a plot already open for reading and
// update in binary mode.  Reads at most header_size bytes, writes nothing
// unless they all match, and leaves the stream open.
outcome fix_header(std::FILE* plot);

}  // namespace tarvek
