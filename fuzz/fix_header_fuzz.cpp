// For any bytes: the plot afterwards is those bytes with offsets 0 to 13
// replaced by the fixed header exactly when they began with the Quattro
// header, and the very same bytes otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tarvek.h"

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
    // A real file, as the program has: memory streams differ in how they
    // end and what a flush appends.
    std::FILE* const plot = std::tmpfile();
    if (plot == nullptr || std::fwrite(data, 1, size, plot) != size || std::fflush(plot) != 0)
        broken("cannot make the plot");
    std::rewind(plot);

    const bool fixable =
        size >= header_size && std::equal(quattro_header.begin(), quattro_header.end(), data);
    const outcome result = fix_header(plot);
    if (result != (fixable ? outcome::fixed : outcome::not_fixable))
        broken("wrong outcome");

    std::vector<std::uint8_t> expected(data, data + size);
    if (fixable)
        std::copy(fixed_header.begin(), fixed_header.end(), expected.begin());
    std::vector<std::uint8_t> after(size + 1);
    std::rewind(plot);
    if (std::fread(after.data(), 1, after.size(), plot) != size)
        broken("the plot changed length");
    after.pop_back();
    if (after != expected)
        broken("the plot's bytes are wrong");
    std::fclose(plot);
    return 0;
}
