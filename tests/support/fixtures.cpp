/*
 * Gives tests exact bytes on disk and a directory to keep them in. Reads and writes are whole-file
 * and binary, and throw on failure. The directory is made by the constructor and removed with its
 * contents by the destructor.
 */
#include "fixtures.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

#ifdef _WIN32
const char* const null_device = "NUL";
std::string on_console(const std::string& text)
{
    std::string crlf;
    for (const char c : text) {
        // "a\nb" becomes "a\r\nb".
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}
#else
const char* const null_device = "/dev/null";
std::string on_console(const std::string& text) { return text; }
#endif

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed here because the stream's destructor would drop a late write error.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

scratch_dir::scratch_dir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = fs::temp_directory_path() / ("tarvek-test-" + std::to_string(random()));
        // False means the name is already taken, so another number is drawn; other errors throw.
        if (fs::create_directory(path_)) {
            // Set explicitly to 0755, whatever the umask left.
            fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
            return;
        }
    }
    throw std::runtime_error("no scratch directory");
}

scratch_dir::~scratch_dir()
{
    std::error_code ignored;
    // Without owner write, a read-only directory on POSIX or a read-only file on Windows could
    // stop the removal.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}
