// tarvek on POSIX systems: the plot through the system's own calls, the
// messages through stdio.
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvek.h"

namespace {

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
        // the messages meant for it would land in the plot.  Move it up and
        // leave the standard one closed.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        static_cast<void>(::close(fd));
        return moved < 0 ? no_plot : moved;
    }

    static bool is_disk_file(plot fd)
    {
        struct stat status = {};
        return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    }

    static int read_byte(plot fd)
    {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t got = read(fd, &byte, 1);
            if (got == 1)
                return byte;
            if (got == 0)
                return tarvek::end_of_plot;
            if (errno != EINTR)
                return tarvek::unreadable;
        }
    }

    static bool rewind(plot fd) { return lseek(fd, 0, SEEK_SET) == 0; }

    static bool write_header(plot fd, const decltype(tarvek::fixed_header)& header)
    {
        const unsigned char* next = header.data();
        std::size_t left = header.size();
        while (left > 0) {
            const ssize_t written = write(fd, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // No retry after EINTR: the descriptor is gone either way, and the
    // failure is reported rather than called success.
    static bool close(plot fd) { return ::close(fd) == 0; }

    static void say(const char* text) { static_cast<void>(std::fputs(text, stdout)); }
    static void say_name(const char* name) { say(name); }
};

}  // namespace

int main(int argc, char* argv[])
{
    // A reader that has gone or a file-size limit on standard output would
    // otherwise kill the run after the plot's fate is decided, and its exit
    // status would lie about it; the write fails quietly instead.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
    return tarvek::fix_plot<posix>(argc < 2 ? nullptr : argv[1]);
}
