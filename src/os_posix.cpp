// tarvek on POSIX systems: the plot and the messages through the system's
// own calls, with no stdio, so that a run costs only what the job needs.
// C headers alone: the Linux archives' program is built against musl,
// whose headers libstdc++'s, configured for glibc, do not work with.
// NOLINTBEGIN(modernize-deprecated-headers)
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <string.h>
// NOLINTEND(modernize-deprecated-headers)
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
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
    bool pseudo = false;
    for (const unsigned long magic : pseudo_file_systems)
        pseudo = pseudo || type == magic;
    return pseudo ? tarvek::plot_kind::not_a_file : tarvek::plot_kind::disk_file;
}

// The kernel's open and fcntl themselves, one call each: musl's follow an
// O_CLOEXEC open, and an F_DUPFD_CLOEXEC, with an fcntl that sets the flag
// once more for kernels older than 2.6.24, which nothing built here runs
// on.  O_LARGEFILE is what the C library's open adds for a 32-bit program
// built with 64-bit offsets.
int system_open(const char* name, int flags)
{
#ifdef SYS_open
    return static_cast<int>(syscall(SYS_open, name, flags | O_LARGEFILE));
#else
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, name, flags | O_LARGEFILE));
#endif
}

int system_fcntl(int fd, int command, int argument)
{
    return static_cast<int>(syscall(SYS_fcntl, fd, command, argument));
}
#else
tarvek::plot_kind kind_by_file_system(int) { return tarvek::plot_kind::disk_file; }
int system_open(const char* name, int flags) { return open(name, flags); }
int system_fcntl(int fd, int command, int argument) { return fcntl(fd, command, argument); }
#endif

// All of it, unless the system refuses; false then.  One call, unless the
// system takes less.
bool write_all(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Room for every message with the longest name Linux passes as an argument
// (MAX_ARG_STRLEN, 128 KiB with its zero byte) and the longest texts around
// it; a longer name, on another system, goes out in more writes.
constexpr size_t say_buffer_size = 131072 + 256;

bool is_regular_file(const char* name)
{
    struct stat status = {};
    return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

struct posix {
    using plot = int;
    using name_char = char;
    static constexpr plot no_plot = -1;

    static plot open_for_update(const char* name)
    {
        // O_NONBLOCK: neither a FIFO nor a serial line may keep the open
        // waiting; O_NOCTTY: a terminal named as the plot must not become
        // ours.
        constexpr int flags = O_RDWR | O_NOCTTY | O_CLOEXEC;
        int fd = system_open(name, flags | O_NONBLOCK);
        // A regular file refuses so only while another program holds a
        // lease on it (a file server's oplock or delegation): wait for the
        // holder to let go, as any editor's open would.
        if (fd < 0 && errno == EWOULDBLOCK && is_regular_file(name))
            fd = system_open(name, flags);
        if (fd < 0 || fd > STDERR_FILENO)
            return fd;
        // A standard stream was closed and the plot took its descriptor:
        // move it up and leave the standard one closed.
        const int moved = system_fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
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
        size_t got = 0;
        while (got < tarvek::header_size) {
            const ssize_t read_now = pread(fd, bytes.data() + got, tarvek::header_size - got,
                                           static_cast<off_t>(got));
            if (read_now < 0 && errno == EINTR)
                continue;
            if (read_now < 0)
                return tarvek::unreadable;
            if (read_now == 0)
                break;
            got += static_cast<size_t>(read_now);
        }
        return static_cast<int>(got);
    }

    static size_t write_at_start(plot fd, const unsigned char* bytes, size_t count)
    {
        size_t went_out = 0;
        while (went_out < count) {
            const ssize_t written =
                pwrite(fd, bytes + went_out, count - went_out, static_cast<off_t>(went_out));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            went_out += static_cast<size_t>(written);
        }
        return went_out;
    }

    // No call of their own: the close reports what the file system failed
    // to write back (NFS, FUSE), which the core answers as a restore that
    // could not be checked, and an fsync would make every run wait for the
    // disk.
    static bool flush(plot /*fd*/) { return true; }
    static int read_back(plot /*fd*/, tarvek::header& /*bytes*/) { return tarvek::not_read_back; }

    // No retry after EINTR: the descriptor is gone either way, and the
    // failure is reported rather than called success.
    static bool close(plot fd) { return ::close(fd) == 0; }

    // The whole message in one write, whatever the length of a name Linux
    // can pass, so that runs appending to one log never mix inside a
    // message.  One write rather than writev, whose vector qemu-user copies
    // into memory it may have to ask the system for: the message stays the
    // only call after the close there too.  Static: only the pages a
    // message touches are ever mapped.
    static void say(const tarvek::message& message, const char* name)
    {
        static char say_buffer[say_buffer_size];
        size_t used = 0;
        const char* const parts[] = {message.before_name, name, message.after_name};
        for (const char* part : parts) {
            if (part == nullptr)
                continue;
            for (size_t left = strlen(part); left > 0;) {
                if (used == say_buffer_size) {
                    if (!write_all(STDOUT_FILENO, say_buffer, used))
                        return;
                    used = 0;
                }
                const size_t taken =
                    left < say_buffer_size - used ? left : say_buffer_size - used;
                memcpy(say_buffer + used, part, taken);
                used += taken;
                part += taken;
                left -= taken;
            }
        }
        static_cast<void>(write_all(STDOUT_FILENO, say_buffer, used));
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    // A reader that has gone or a file-size limit would otherwise kill the
    // run while it writes the header or the message, and its exit status
    // would lie about the plot; blocked, the signal waits for a handler the
    // run never installs, and the write fails instead and is answered.
    sigset_t fatal_to_a_write;
    sigemptyset(&fatal_to_a_write);
    sigaddset(&fatal_to_a_write, SIGPIPE);
    sigaddset(&fatal_to_a_write, SIGXFSZ);
    static_cast<void>(sigprocmask(SIG_BLOCK, &fatal_to_a_write, nullptr));
    return tarvek::fix_plot<posix>(argc < 2 ? nullptr : argv[1]);
}
