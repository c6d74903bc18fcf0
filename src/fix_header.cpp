#include "tarvek.h"

namespace tarvek {

outcome fix_header(std::FILE* plot)
{
    // One byte at a time, so that a short or foreign file is given up at
    // its first difference and nothing past offset 13 is ever looked at.
    for (const unsigned char expected : quattro_header) {
        const int byte = std::fgetc(plot);
        if (byte == EOF || byte != expected)
            return outcome::not_fixable;
    }

    // The rewind also turns the update stream from reading to writing.  A
    // stream that cannot be rewound (a pipe, a FIFO) must not be written:
    // the header would land after the bytes just read.
    if (std::fseek(plot, 0L, SEEK_SET) != 0)
        return outcome::not_written;
    if (std::fwrite(fixed_header.data(), 1, header_size, plot) != header_size)
        return outcome::not_written;
    // Flushing here rather than in the close tells a failed write apart
    // while the caller still holds the stream; it is still one write.
    if (std::fflush(plot) != 0)
        return outcome::not_written;
    return outcome::fixed;
}

}  // namespace tarvek
