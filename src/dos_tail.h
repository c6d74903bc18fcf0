// The command tail of a DOS program, split into its first argument: the
// DOS layer's (os_dos.cpp), in a header of its own so that the host's
// compiler builds the same code for its test under AddressSanitizer
// (tests/program/dos_tail_test.cpp).  Nothing here needs a C library.
#pragma once

namespace dos_tail {

// The program segment prefix, at offset 0 of the program's segment
// (src/dos.ld): DOS puts the command tail there, its length at 80h and its
// text from 81h, ended by a carriage return.
constexpr unsigned tail_length_offset = 0x80;
constexpr unsigned tail_room = 0x7F;
struct program_segment_prefix {
    unsigned char before_the_tail[tail_length_offset];
    unsigned char tail_length;
    char tail[tail_room];
};

// The argument is never longer than the tail, and ends in a zero byte.
constexpr unsigned tail_capacity = tail_room + 1;

// The first argument of the command tail, split as the DOS C start-up
// splits it: blanks and tabs separate, double quotes group and are
// removed, nothing is expanded.  False when there is none.  A parent may
// state a length past the tail's carriage return, or past its 127 bytes
// into the program's own code: the tail ends at the stated length, the
// first carriage return or its last byte, whichever comes first.
//
// The prefix is a template argument: the DOS program has one, at a fixed
// address, and g++ compiles the code around a function argument, inlined
// all the same, into other bytes.
template <const program_segment_prefix& psp>
bool first_argument(char (&argument)[tail_capacity])
{
    const char* tail = psp.tail;
    const char* const end = tail + psp.tail_length;
    bool quoted = false;
    bool found = false;
    char* out = argument;
    for (; tail < end && tail < psp.tail + tail_room && *tail != '\r'; ++tail) {
        if (*tail == '"') {
            quoted = !quoted;
            found = true;
        } else if (!quoted && (*tail == ' ' || *tail == '\t')) {
            if (found)
                break;
        } else {
            *out++ = *tail;
            found = true;
        }
    }
    *out = '\0';
    return found;
}

}  // namespace dos_tail
