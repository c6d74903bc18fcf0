// What the tests expect of the program, written out independently of its
// own constants, and a scratch directory to run it in.
#pragma once

#include <filesystem>
#include <string>

using namespace std::string_literals;

// The 14 bytes Quattro writes, and what the program turns them into.
inline const std::string quattro = "\x1b.(IN;AP;PU;SI"s;
inline const std::string fixed = "\x1b.(IN;PU;PU;PU"s;

// A plot body with everything a binary-mode open must pass untouched: CR
// LF and lone LF line ends, the DOS end-of-file byte 26, NUL, bytes above
// 127 and a second copy of the Quattro header, which is not a header.
inline const std::string plot_body =
    ";SP1;PA1000,1000;\r\nPD3000,1000,3000,3000;\nLBbox\x03;\x1a\0\xff\x80"s + quattro +
    "\r\nPU;SP0;\x1a"s;

// Messages with \n line ends; on_console() gives the bytes the console
// receives on this platform.
inline const std::string usage_message =
    "\a\nTARVEK v1.0 makes a Quattro HPGL plot file compatible with Corvantaris\n"
    "Syntax:  TARVEK filename.ext\n";
inline const std::string success_message = "\aTARVEK successful.\n";
inline std::string open_failed(const std::string& name)
{
    return "\nUnable to open " + name + "\a\n";
}
inline std::string not_fixable(const std::string& name)
{
    return "\a\n" + name + " is not a 'fixable' plot file, or it's already been fixed.\n";
}
inline std::string read_failed(const std::string& name)
{
    return "\nUnable to read " + name + "\a\n";
}
inline std::string write_failed(const std::string& name)
{
    return "\nUnable to write " + name + "\a\n";
}
inline std::string header_damaged(const std::string& name)
{
    return write_failed(name) +
           "Its header may now be damaged: it should be ESC followed by .(IN;AP;PU;SI\n";
}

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
