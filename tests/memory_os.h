// A system whose one file lives in memory and whose every call can be made
// to fail, for the shared core's unit tests and its fuzz target.  It keeps
// a record of what the core asked for and what it said.
#pragma once

#include <cstddef>
#include <string>

#include "tarvek.h"

struct memory_state {
    // The file and how the system treats it.
    std::string bytes;
    bool opens = true;
    bool disk_file = true;
    long unreadable_at = -1;  // the read at this offset fails
    bool rewind_fails = false;
    bool write_fails = false;
    bool close_fails = false;
    // What the core did.
    long offset = 0;
    long bytes_read = 0;
    int opens_made = 0;
    int writes = 0;
    int closes = 0;
    bool said_before_close = false;
    std::string said;
};

struct memory_os {
    using plot = int;
    using name_char = char;
    static constexpr plot no_plot = -1;

    static inline memory_state the;

    static plot open_for_update(const char*)
    {
        if (!the.opens)
            return no_plot;
        ++the.opens_made;
        the.offset = 0;
        return 3;
    }
    static bool is_disk_file(plot) { return the.disk_file; }
    static int read_byte(plot)
    {
        if (the.offset == the.unreadable_at)
            return tarvek::unreadable;
        if (the.offset >= static_cast<long>(the.bytes.size()))
            return tarvek::end_of_plot;
        ++the.bytes_read;
        return static_cast<unsigned char>(the.bytes[static_cast<std::size_t>(the.offset++)]);
    }
    static bool rewind(plot)
    {
        if (the.rewind_fails)
            return false;
        the.offset = 0;
        return true;
    }
    static bool write_header(plot, const decltype(tarvek::fixed_header)& header)
    {
        ++the.writes;
        if (the.write_fails)
            return false;
        const auto at = static_cast<std::size_t>(the.offset);
        if (the.bytes.size() < at + header.size())
            the.bytes.resize(at + header.size());
        the.bytes.replace(at, header.size(), reinterpret_cast<const char*>(header.data()),
                          header.size());
        the.offset += static_cast<long>(header.size());
        return true;
    }
    static bool close(plot)
    {
        ++the.closes;
        return !the.close_fails;
    }
    static void say(const char* text)
    {
        if (the.opens_made > the.closes)
            the.said_before_close = true;
        the.said += text;
    }
    static void say_name(const char* name) { say(name); }
};
