// For any bytes: the plot afterwards is those bytes with offsets 0 to 13
// replaced by the fixed header exactly when they began with the Quattro
// header and the system took the whole header, and the very same bytes
// otherwise; the status and the one message say which.  The input's
// length also picks whether the header write stops part-way, and where.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory_os.h"

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarvek;
    const std::string input(reinterpret_cast<const char*>(data), size);
    memory_os::the = {};
    memory_os::the.bytes = input;
    const long stops_after = static_cast<long>(size % 29);
    if (stops_after < static_cast<long>(header_size))
        memory_os::the.write_stops_after = stops_after;

    const bool matches =
        size >= header_size && std::equal(quattro_header.begin(), quattro_header.end(), data);
    const bool fixable = matches && memory_os::the.write_stops_after < 0;
    const int status = fix_plot<memory_os>("p");

    std::string expected = input;
    if (fixable)
        expected.replace(0, header_size, reinterpret_cast<const char*>(fixed_header.data()),
                         header_size);
    if (memory_os::the.bytes != expected)
        broken("the plot's bytes are wrong");
    if (status != (fixable ? exit_fixed : exit_failed))
        broken("wrong status");
    const message& verdict =
        facts(fixable ? outcome::fixed : matches ? outcome::write_undone : outcome::not_fixable).said;
    std::string message = verdict.before_name;
    if (verdict.after_name != nullptr)
        message = message + "p" + verdict.after_name;
    if (memory_os::the.said != message)
        broken("wrong message");
    if (memory_os::the.furthest_read > header_size)
        broken("read past the header");
    if (memory_os::the.closes != memory_os::the.opens_made || memory_os::the.said_while_open)
        broken("the plot was left open, or a message was said while it was");
    return 0;
}
