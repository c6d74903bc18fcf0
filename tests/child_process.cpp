/*
 * Runs a program in a given directory and hands back what it wrote and how it ended. The parent
 * drains both output pipes to their end before it waits for the child, so a child with much to say
 * cannot block on a full pipe.
 */
#include "child_process.h"

#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + " failed");
}

}  // namespace

fs::path tarvek_program()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "tarvek";
}

child_result run_child(const std::vector<std::string>& argv, const fs::path& cwd)
{
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec drops the child's original pipe ends; the dup2 copies lack the flag and
    // survive.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        fail("pipe");

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0 || dup2(out_pipe[1], STDOUT_FILENO) < 0 ||
            dup2(err_pipe[1], STDERR_FILENO) < 0)
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end.
    close(out_pipe[1]);
    close(err_pipe[1]);

    child_result result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(fds, 2, -1) < 0)
            fail("poll");
        for (int i = 0; i < 2; ++i) {
            // A hang-up may come without POLLIN, so any event leads to a read.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }

    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        fail("waitpid");
    // Death by a signal gives -1; a failed exec gives 127.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
