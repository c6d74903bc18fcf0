// What the tests expect of the program, written out independently of its
// own constants, and a scratch directory to run it in.
#pragma once

#include <filesystem>
#include <string>

using namespace std::string_literals;

// The headers, the plot body and the messages, as expected.def gives them
// to the C++ and the shell tests alike.
namespace expected {
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): expected.def is a list of BYTES(...) lines
#define BYTES(name, bytes) inline const std::string name((bytes), sizeof(bytes) - 1);
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): and of MESSAGE(...) lines
#define MESSAGE(name, before, after) \
    inline std::string name(const std::string& plot) { return (before) + plot + (after); }
#include "expected.def"
#undef BYTES
#undef MESSAGE
}  // namespace expected

inline const std::string& quattro = expected::quattro;
inline const std::string& fixed = expected::fixed;
inline const std::string& plot_body = expected::body;
// Messages with \n line ends; on_console() gives the bytes the console
// receives on this platform.
inline const std::string& usage_message = expected::usage;
inline const std::string& success_message = expected::success;
using expected::not_fixable;
using expected::open_failed;
using expected::read_failed;
using expected::write_failed;
inline std::string header_damaged(const std::string& name) { return expected::damaged(name); }

std::string on_console(const std::string& text);

// The name of the null device as a user of this platform types it.
extern const char* const null_device;

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A fresh directory, reachable by an unprivileged user, removed afterwards.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Names are UTF-8 on every system, as the tables write them.
    std::filesystem::path operator/(const std::string& name) const
    {
        return path_ / std::filesystem::u8path(name);
    }

private:
    std::filesystem::path path_;
};
