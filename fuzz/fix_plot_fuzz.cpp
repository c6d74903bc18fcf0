// For any bytes: the plot afterwards is those bytes with offsets 0 to 13
// replaced by the fixed header exactly when they began with the Quattro
// header, and the very same bytes otherwise; the status and the one
// message say which.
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

    const bool fixable =
        size >= header_size && std::equal(quattro_header.begin(), quattro_header.end(), data);
    const int status = fix_plot<memory_os>("p");

    std::string expected = input;
    if (fixable)
        expected.replace(0, header_size, reinterpret_cast<const char*>(fixed_header.data()),
                         header_size);
    if (memory_os::the.bytes != expected)
        broken("the plot's bytes are wrong");
    if (status != (fixable ? exit_fixed : exit_failed))
        broken("wrong status");
    if (memory_os::the.said != (fixable ? std::string(success_text)
                                        : std::string(not_fixable.before_name) + "p" +
                                              not_fixable.after_name))
        broken("wrong message");
    if (memory_os::the.bytes_read > static_cast<long>(header_size))
        broken("read past the header");
    return 0;
}
