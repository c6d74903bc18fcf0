// A file system of the suite's own that serves a folder as it is, but for
// its writes, which fail as a full or failing disk or a network share
// would, in the way chosen at mount time:
//
//   faulty_fs [--writeback] [--read-only] [--reads=ANSWERS]
//             [--attributes=ANSWERS [--looker=COMMAND]] --writes=ANSWERS FOLDER MOUNTPOINT -f -s
//
// ANSWERS answers the write calls the kernel hands on, in turn, separated
// by colons; the last answers every call after it.  "all" takes the whole
// write, a number N its first N bytes only (a short write), "fail" refuses
// it with EIO, "timeout" with ETIME, as a share that does not answer in
// time.  So 7:fail:all cuts one write short and refuses its rest,
// once; 7:fail refuses every write from then on; all:all:fail fails the
// third.  The read calls get --reads's answers the same way: all of them
// are served unless it says otherwise, and with --reads each is the
// program's own (FUSE's direct_io), not the page cache's, which would ask
// for whole pages and take a short answer for the end of the file.
//
// --attributes answers the looks at a file's attributes (stat, fstat) once
// a file has been opened, "fail" and "timeout" as above, anything else
// served: before the first open every look is served, so that the name is
// found and opened.  The kernel then keeps no attributes, so that each look
// reaches the file system.  With --looker only the looks made by the
// processes of that command name (as /proc/PID/comm has it) get the
// answers, and every other look is served: Wine's server opens the file for
// the program and looks at it itself, and a refusal there fails the
// program's open now and then, while the program's own looks come in a
// steady order.
//
// With --read-only every open for writing is refused with EACCES, as the
// kernel refuses an ordinary user a file without write permission, and
// opens for reading are served: root, who passes that check, meets the
// refusal too.  Wine reports it as ERROR_ACCESS_DENIED, what Windows
// gives for a file with the read-only attribute.
//
// With --writeback the kernel keeps writes in its page cache (FUSE's
// writeback_cache) and hands them on only at write-back (fsync, close,
// unmount): the program sees its write accepted, and the failure only where
// it flushes.
//
// Only what the tests need is served: no file is made, renamed or removed
// through the mount, so the files are put in FOLDER beforehand, and FOLDER
// shows afterwards what the file system really took.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr long take_all = -1;
constexpr long refuse = -2;
constexpr long time_out = -3;

struct faults {
    int folder = -1;
    bool write_back = false;
    bool read_only = false;
    std::vector<long> answers{take_all};
    std::size_t writes_seen = 0;
    std::vector<long> read_answers{take_all};
    bool reads_answered = false;
    std::size_t reads_seen = 0;
    std::vector<long> attribute_answers{take_all};
    bool attributes_answered = false;
    bool opened = false;
    std::string looker;
    std::size_t attributes_seen = 0;
};

faults the;

// FUSE names every file from the root of the mount; the folder's own calls
// want it relative.
const char* in_folder(const char* path) { return path[1] == '\0' ? "." : path + 1; }

int result(int returned) { return returned < 0 ? -errno : 0; }

// The error an answer refuses its call with, or 0.
int refusal(long answer)
{
    if (answer == refuse)
        return EIO;
    return answer == time_out ? ETIME : 0;
}

// The answer to the call-th call, given the answers for the calls so far.
long answer_to(const std::vector<long>& answers, std::size_t& calls)
{
    const std::size_t call = calls++;
    return answers[call < answers.size() ? call : answers.size() - 1];
}

// The command name of the process whose thread made the call: the thread
// group's leader's, since a program may name its other threads.
std::string command_of(pid_t thread)
{
    std::ifstream status("/proc/" + std::to_string(thread) + "/status");
    std::string field;
    std::string process;
    while (status >> field && field != "Tgid:")
        std::getline(status, field);
    if (!(status >> process))
        return "";
    std::string command;
    std::getline(std::ifstream("/proc/" + process + "/comm"), command);
    return command;
}

// The kernel keeps a command name of 15 bytes at most.
bool answered_look()
{
    constexpr std::size_t kept = 15;
    return the.looker.empty() ||
           command_of(fuse_get_context()->pid) == the.looker.substr(0, kept);
}

int get_attributes(const char* path, struct stat* status, fuse_file_info*)
{
    const int looked = result(fstatat(the.folder, in_folder(path), status, AT_SYMLINK_NOFOLLOW));
    if (looked != 0 || !the.opened || !S_ISREG(status->st_mode) || !answered_look())
        return looked;
    return -refusal(answer_to(the.attribute_answers, the.attributes_seen));
}

int read_folder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                fuse_readdir_flags)
{
    const int fd = openat(the.folder, in_folder(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR* const entries = fdopendir(fd);
    if (entries == nullptr) {
        close(fd);
        return -ENOMEM;
    }
    while (const dirent* entry = readdir(entries))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
    closedir(entries);
    return 0;
}

int open_file(const char* path, fuse_file_info* file)
{
    if (the.read_only && (file->flags & O_ACCMODE) != O_RDONLY)
        return -EACCES;
    const int fd = openat(the.folder, in_folder(path), file->flags & ~(O_CREAT | O_EXCL));
    if (fd < 0)
        return -errno;
    file->fh = static_cast<std::uint64_t>(fd);
    file->direct_io = the.reads_answered ? 1 : 0;
    the.opened = the.attributes_answered;
    return 0;
}

int fd_of(const fuse_file_info* file) { return static_cast<int>(file->fh); }

int read_file(const char*, char* bytes, std::size_t count, off_t offset, fuse_file_info* file)
{
    const long answer = answer_to(the.read_answers, the.reads_seen);
    if (const int error = refusal(answer))
        return -error;
    if (answer != take_all && static_cast<std::size_t>(answer) < count)
        count = static_cast<std::size_t>(answer);
    const ssize_t got = pread(fd_of(file), bytes, count, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int write_file(const char*, const char* bytes, std::size_t count, off_t offset,
               fuse_file_info* file)
{
    const long answer = answer_to(the.answers, the.writes_seen);
    if (const int error = refusal(answer))
        return -error;
    if (answer != take_all && static_cast<std::size_t>(answer) < count)
        count = static_cast<std::size_t>(answer);
    const ssize_t written = pwrite(fd_of(file), bytes, count, offset);
    return written < 0 ? -errno : static_cast<int>(written);
}

// The kernel sets the size and the times it kept in its cache.
int truncate_file(const char* path, off_t size, fuse_file_info* file)
{
    if (file != nullptr)
        return result(ftruncate(fd_of(file), size));
    const int fd = openat(the.folder, in_folder(path), O_WRONLY);
    if (fd < 0)
        return -errno;
    const int done = result(ftruncate(fd, size));
    close(fd);
    return done;
}

int set_times(const char* path, const timespec times[2], fuse_file_info* file)
{
    if (file != nullptr)
        return result(futimens(fd_of(file), times));
    return result(utimensat(the.folder, in_folder(path), times, AT_SYMLINK_NOFOLLOW));
}

int sync_file(const char*, int, fuse_file_info* file) { return result(fsync(fd_of(file))); }

int release_file(const char*, fuse_file_info* file) { return result(close(fd_of(file))); }

void* start(fuse_conn_info* connection, fuse_config* config)
{
    if (the.write_back)
        connection->want |= FUSE_CAP_WRITEBACK_CACHE;
    if (the.attributes_answered) {
        config->attr_timeout = 0;
        config->entry_timeout = 0;
    }
    return nullptr;
}

int folder_status(const char*, struct statvfs* status) { return result(fstatvfs(the.folder, status)); }

bool parse_answers(const char* text, std::vector<long>& answers)
{
    answers.clear();
    for (const char* at = text;;) {
        const char* const end = std::strchr(at, ':');
        const std::string answer(at, end == nullptr ? std::strlen(at) : std::size_t(end - at));
        char* number_end = nullptr;
        const long bytes = std::strtol(answer.c_str(), &number_end, 10);
        if (answer == "all")
            answers.push_back(take_all);
        else if (answer == "fail")
            answers.push_back(refuse);
        else if (answer == "timeout")
            answers.push_back(time_out);
        else if (!answer.empty() && *number_end == '\0' && bytes >= 0)
            answers.push_back(bytes);
        else
            return false;
        if (end == nullptr)
            return true;
        at = end + 1;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    constexpr const char writes_option[] = "--writes=";
    constexpr const char reads_option[] = "--reads=";
    constexpr const char attributes_option[] = "--attributes=";
    constexpr const char looker_option[] = "--looker=";
    bool writes_given = false;
    bool understood = true;
    int arg = 1;
    for (; understood && arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
        if (std::strcmp(argv[arg], "--writeback") == 0)
            the.write_back = true;
        else if (std::strcmp(argv[arg], "--read-only") == 0)
            the.read_only = true;
        else if (std::strncmp(argv[arg], writes_option, sizeof writes_option - 1) == 0)
            understood = writes_given =
                parse_answers(argv[arg] + sizeof writes_option - 1, the.answers);
        else if (std::strncmp(argv[arg], reads_option, sizeof reads_option - 1) == 0)
            understood = the.reads_answered =
                parse_answers(argv[arg] + sizeof reads_option - 1, the.read_answers);
        else if (std::strncmp(argv[arg], attributes_option, sizeof attributes_option - 1) == 0)
            understood = the.attributes_answered =
                parse_answers(argv[arg] + sizeof attributes_option - 1, the.attribute_answers);
        else if (std::strncmp(argv[arg], looker_option, sizeof looker_option - 1) == 0)
            understood = !(the.looker = argv[arg] + sizeof looker_option - 1).empty();
        else
            understood = false;
    }
    if (!understood || !writes_given || argc - arg < 2) {
        std::fprintf(stderr,
                     "usage: %s [--writeback] [--read-only] [--reads=ANSWERS] "
                     "[--attributes=ANSWERS [--looker=COMMAND]] "
                     "--writes=ANSWERS FOLDER MOUNTPOINT [FUSE options]\n",
                     argv[0]);
        return 2;
    }
    const char* const folder = argv[arg];
    the.folder = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (the.folder < 0) {
        std::perror(folder);
        return 2;
    }
    fuse_operations operations = {};
    operations.getattr = get_attributes;
    operations.readdir = read_folder;
    operations.open = open_file;
    operations.read = read_file;
    operations.write = write_file;
    operations.truncate = truncate_file;
    operations.utimens = set_times;
    operations.fsync = sync_file;
    operations.release = release_file;
    operations.statfs = folder_status;
    operations.init = start;
    // FUSE is handed the mount point and its own options.
    std::vector<char*> fuse_args = {argv[0]};
    fuse_args.insert(fuse_args.end(), argv + arg + 1, argv + argc);
    return fuse_main(static_cast<int>(fuse_args.size()), fuse_args.data(), &operations, nullptr);
}
