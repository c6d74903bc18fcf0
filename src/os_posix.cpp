// tarvek on POSIX systems: the plot and the messages through the system's
// own calls, with no stdio, so that a run costs only what the job needs.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "tarvek.h"

namespace {

#ifdef __linux__
// Kernel file systems whose "regular files" are settings and reports: a
// write replaces a value, and nothing after it stays.  The numbers are the
// kernel's own (linux/magic.h), which is not on every system that builds
// this.
constexpr unsigned long pseudo_file_systems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x62656570,  // configfs
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0xde5e81e4,  // efivarfs
    0xcafe4a11,  // bpf
};

// What a regular file is, by the file system it is on.
tarvek::plot_kind kind_by_file_system(int fd)
{
    struct statfs where = {};
    if (fstatfs(fd, &where) != 0)
        return tarvek::plot_kind::unexaminable;
    // f_type's type differs between C libraries and machines; its value
    // is what counts, and it is a 32-bit magic number everywhere.
    const auto type = static_cast<unsigned long>(where.f_type) & 0xffffffffUL;
    const bool pseudo =
        std::any_of(std::begin(pseudo_file_systems), std::end(pseudo_file_systems),
                    [type](unsigned long magic) { return type == magic; });
    return pseudo ? tarvek::plot_kind::not_a_file : tarvek::plot_kind::disk_file;
}
#else
tarvek::plot_kind kind_by_file_system(int) { return tarvek::plot_kind::disk_file; }
#endif

// All of it, unless the system refuses; false then.
bool write_all(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Room for every message with a name of any length a shell is likely to
// pass whole; a longer one goes out in more writes.
constexpr std::size_t say_buffer_size = 4096;

struct posix {
    using plot = int;
    using name_char = char;
    static constexpr plot no_plot = -1;

    static plot open_for_update(const char* name)
    {
        // O_NONBLOCK: neither a FIFO nor a serial line may keep the open
        // waiting (a regular file ignores it); O_NOCTTY: a terminal named
        // as the plot must not become ours.
        const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || fd > STDERR_FILENO)
            return fd;
        // A standard stream was closed and the plot took its descriptor:
        // move it up and leave the standard one closed.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        static_cast<void>(::close(fd));
        return moved < 0 ? no_plot : moved;
    }

    static tarvek::plot_kind examine(plot fd)
    {
        struct stat status = {};
        if (fstat(fd, &status) != 0)
            return tarvek::plot_kind::unexaminable;
        if (!S_ISREG(status.st_mode))
            return tarvek::plot_kind::not_a_file;
        if (status.st_size < static_cast<off_t>(tarvek::header_size))
            return tarvek::plot_kind::too_short;
        return kind_by_file_system(fd);
    }

    static int read_header(plot fd, tarvek::header& bytes)
    {
        std::size_t got = 0;
        while (got < tarvek::header_size) {
            const ssize_t read_now = pread(fd, bytes.data() + got, tarvek::header_size - got,
                                           static_cast<off_t>(got));
            if (read_now < 0 && errno == EINTR)
                continue;
            if (read_now < 0)
                return tarvek::unreadable;
            if (read_now == 0)
                break;
            got += static_cast<std::size_t>(read_now);
        }
        return static_cast<int>(got);
    }

    static std::size_t write_at_start(plot fd, const unsigned char* bytes, std::size_t count)
    {
        std::size_t went_out = 0;
        while (went_out < count) {
            const ssize_t written =
                pwrite(fd, bytes + went_out, count - went_out, static_cast<off_t>(went_out));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            went_out += static_cast<std::size_t>(written);
        }
        return went_out;
    }

    // No retry after EINTR: the descriptor is gone either way, and the
    // failure is reported rather than called success.
    static bool close(plot fd) { return ::close(fd) == 0; }

    // The whole message in one write, so that runs sharing one log never
    // mix inside a line.
    static void say(const tarvek::message& message, const char* name)
    {
        char buffer[say_buffer_size];
        std::size_t used = 0;
        for (const char* part : {message.before_name, name, message.after_name}) {
            if (part == nullptr)
                continue;
            for (std::size_t left = std::strlen(part); left > 0;) {
                if (used == sizeof buffer) {
                    if (!write_all(STDOUT_FILENO, buffer, used))
                        return;
                    used = 0;
                }
                const std::size_t taken = left < sizeof buffer - used ? left : sizeof buffer - used;
                std::memcpy(buffer + used, part, taken);
                used += taken;
                part += taken;
                left -= taken;
            }
        }
        static_cast<void>(write_all(STDOUT_FILENO, buffer, used));
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    // A reader that has gone or a file-size limit would otherwise kill the
    // run while it writes the header or the message, and its exit status
    // would lie about the plot; the write fails instead, and is answered.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    return tarvek::fix_plot<posix>(argc < 2 ? nullptr : argv[1]);
}
