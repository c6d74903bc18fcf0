// A system whose one file lives in memory and whose every call can be made
// to fail, for the shared core's unit tests and its fuzz target.  It keeps
// a record of what the core asked for and what it said.
//
// It is adversarial: whatever bytes of a buffer a read does not deliver,
// after a short read, an empty one or an error, it fills with the bytes the
// core hopes to find there, so that a core that trusts a count it was not
// given passes no test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "tarvek.h"

// How one write and the checks after it go wrong: the header's is the
// first, the restore's the second.
struct write_fault {
    long stops_after = -1;  // the write ends after this many bytes, and says so
    long lands_only = -1;   // it says all went out, but only this many reach the file
    bool flush_fails = false;
    // At most this many bytes read back, or tarvek::unreadable.
    int read_back_gets = static_cast<int>(tarvek::header_size);
};

struct memory_state {
    // The file and how the system treats it.
    std::string bytes;
    tarvek::plot_kind kind = tarvek::plot_kind::disk_file;
    // At most this many bytes the header's read delivers, however long the
    // plot: it shrank after it was examined.
    int read_gets = static_cast<int>(tarvek::header_size);
    bool opens = true;
    bool size_known = true;  // as on DOS, a short disk file may show only when read
    bool read_fails = false;
    bool reads_back = true;  // as DOS does; POSIX and Windows answer not_read_back
    long write_stops_after = -1;  // every write ends after this many bytes
    std::vector<write_fault> faults;  // by write, from the first
    bool close_fails = false;
    // What the core did.
    std::size_t furthest_read = 0;  // one past the last offset asked for
    const unsigned char* last_written = nullptr;  // a header of the core's, 14 bytes
    int opens_made = 0;
    int reads = 0;
    int writes = 0;
    int closes = 0;
    std::string calls;  // every call on the open plot, in order
    bool said_while_open = false;
    std::string said;
};

struct memory_os {
    using plot = int;
    using name_char = char;
    static constexpr plot no_plot = -1;

    static inline memory_state the;

    // At most at_most bytes of the file from offset 0, and after them what
    // a careless core would take for the header it wants.
    static int deliver(tarvek::header& header, int at_most, const unsigned char* wanted)
    {
        const std::size_t got = std::min(
            {tarvek::header_size, the.bytes.size(), static_cast<std::size_t>(std::max(at_most, 0))});
        // cppcheck-suppress ctuuninitvar ; the header is written here, not read
        std::copy(the.bytes.begin(), the.bytes.begin() + static_cast<long>(got), header.data());
        if (wanted != nullptr)
            std::copy(wanted + got, wanted + tarvek::header_size, header.data() + got);
        return static_cast<int>(got);
    }

    // The fault of the latest write, if any.
    static write_fault fault()
    {
        return the.writes >= 1 && static_cast<std::size_t>(the.writes) <= the.faults.size()
                   ? the.faults[static_cast<std::size_t>(the.writes) - 1]
                   : write_fault{};
    }
    static void call(const char* name) { the.calls += (the.calls.empty() ? "" : " ") + std::string(name); }

    static plot open_for_update(const char*)
    {
        if (!the.opens)
            return no_plot;
        ++the.opens_made;
        return 3;
    }
    static tarvek::plot_kind examine(plot)
    {
        call("examine");
        if (the.kind == tarvek::plot_kind::disk_file && the.size_known &&
            the.bytes.size() < tarvek::header_size)
            return tarvek::plot_kind::too_short;
        return the.kind;
    }
    static int read_header(plot, tarvek::header& header)
    {
        call("read");
        ++the.reads;
        the.furthest_read = tarvek::header_size;
        const unsigned char* const hoped_for = tarvek::quattro_header.data();
        if (the.read_fails) {
            deliver(header, 0, hoped_for);
            return tarvek::unreadable;
        }
        return deliver(header, the.read_gets, hoped_for);
    }
    static std::size_t write_at_start(plot, const unsigned char* bytes, std::size_t count)
    {
        call("write");
        ++the.writes;
        the.last_written = bytes;
        const write_fault f = fault();
        std::size_t went_out = count;
        for (const long stop : {the.write_stops_after, f.stops_after})
            if (stop >= 0 && went_out > static_cast<std::size_t>(stop))
                went_out = static_cast<std::size_t>(stop);
        std::size_t landed = went_out;
        if (f.lands_only >= 0 && landed > static_cast<std::size_t>(f.lands_only))
            landed = static_cast<std::size_t>(f.lands_only);
        if (the.bytes.size() < landed)
            the.bytes.resize(landed);
        the.bytes.replace(0, landed, reinterpret_cast<const char*>(bytes), landed);
        return went_out;
    }
    static bool flush(plot)
    {
        call("flush");
        return !fault().flush_fails;
    }
    static int read_back(plot, tarvek::header& header)
    {
        call("read-back");
        // The core writes whole headers' bytes: the 14 it hopes to see.
        const unsigned char* const hoped_for = the.last_written;
        if (!the.reads_back) {
            deliver(header, 0, hoped_for);
            return tarvek::not_read_back;
        }
        the.furthest_read = tarvek::header_size;
        const write_fault f = fault();
        if (f.read_back_gets == tarvek::unreadable) {
            deliver(header, 0, hoped_for);
            return tarvek::unreadable;
        }
        return deliver(header, f.read_back_gets, hoped_for);
    }
    static bool close(plot)
    {
        call("close");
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
