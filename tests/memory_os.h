// A system whose one file lives in memory and whose every call can be made
// to fail, for the shared core's unit tests and its fuzz target.  It keeps
// a record of what the core asked for and what it said.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "tarvek.h"

struct memory_state {
    // The file and how the system treats it.
    std::string bytes;
    bool opens = true;
    tarvek::plot_kind kind = tarvek::plot_kind::disk_file;
    bool size_known = true;  // as on DOS, a short disk file may show only when read
    bool read_fails = false;
    long write_stops_after = -1;  // a write ends after this many bytes
    bool close_fails = false;
    // What the core did.
    std::size_t furthest_read = 0;  // one past the last offset asked for
    int opens_made = 0;
    int reads = 0;
    int writes = 0;
    int closes = 0;
    bool said_while_open = false;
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
        return 3;
    }
    static tarvek::plot_kind examine(plot)
    {
        if (the.kind == tarvek::plot_kind::disk_file && the.size_known &&
            the.bytes.size() < tarvek::header_size)
            return tarvek::plot_kind::too_short;
        return the.kind;
    }
    static int read_header(plot, tarvek::header& header)
    {
        ++the.reads;
        the.furthest_read = tarvek::header_size;
        if (the.read_fails)
            return tarvek::unreadable;
        const std::size_t got = std::min(tarvek::header_size, the.bytes.size());
        the.bytes.copy(reinterpret_cast<char*>(header.data()), got);
        return static_cast<int>(got);
    }
    static std::size_t write_at_start(plot, const unsigned char* bytes, std::size_t count)
    {
        ++the.writes;
        std::size_t went_out = count;
        if (the.write_stops_after >= 0 &&
            went_out > static_cast<std::size_t>(the.write_stops_after))
            went_out = static_cast<std::size_t>(the.write_stops_after);
        if (the.bytes.size() < went_out)
            the.bytes.resize(went_out);
        the.bytes.replace(0, went_out, reinterpret_cast<const char*>(bytes), went_out);
        return went_out;
    }
    static bool close(plot)
    {
        ++the.closes;
        return !the.close_fails;
    }
    static void say(const tarvek::message& message, const char* name)
    {
        if (the.opens_made > the.closes)
            the.said_while_open = true;
        for (const char* part : {message.before_name, name, message.after_name})
            if (part != nullptr)
                the.said += part;
    }
};
