// The program as the kernel sees it, under strace: the open and its flags,
// the descriptor the plot gets, every call made on the plot and the one
// write of the message, for a fix and for each kind of rejection, with the
// standard descriptors open or closed (standard input also with errno left
// at EAGAIN, a lease's refusal), and for an open refused for good; the
// cost promise, on a plot of a mebibyte too: 14 bytes read and written at
// offset 0, and after the close nothing but the message and the exit,
// whatever the name's length;
// and the layer's loops, met with the interrupted, empty and short calls
// that strace makes up, also with errno left at EINTR by an earlier call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "process_case.h"
#include "strace_log.h"

namespace fs = std::filesystem;

namespace {

using table::operator<<;

const std::string plot = quattro + plot_body;

// What the calls after the program's start say about the plot: where
// each is in the trace.
struct plot_view {
    std::size_t open = 0;               // the trace's size when there is none
    long long descriptor = -1;          // the one the plot is used through
    std::vector<std::size_t> on_plot;   // from the open to its close
    std::vector<std::size_t> messages;  // writes to standard output
};

long long first_argument(const system_call& call)
{
    return std::strtoll(call.args.c_str(), nullptr, 10);
}

plot_view view_of(const std::vector<system_call>& calls, const std::string& name)
{
    plot_view view;
    view.open = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const system_call& call = calls[i];
        const std::string plain = plain_call_name(call.name);
        if ((plain == "write" || plain == "writev") && first_argument(call) == 1)
            view.messages.push_back(i);
        if (view.open == calls.size() && plain == "open" && quoted_bytes(call, true) == name) {
            view.open = i;
            view.descriptor = call.result;
            view.on_plot.push_back(i);
            continue;
        }
        // A call that names the plot again, such as a second look at a
        // refused one, is a call on it too.
        if (view.open < i && quoted_bytes(call, true) == name) {
            view.on_plot.push_back(i);
            continue;
        }
        if (view.open == calls.size() || view.descriptor < 0 ||
            first_argument(call) != view.descriptor)
            continue;
        view.on_plot.push_back(i);
        // A standard descriptor is left at once for one above 2.
        if (plain == "fcntl" && view.on_plot.size() == 2 && call.result >= 0)
            view.descriptor = call.result;
    }
    // The low descriptor's close, after the move, is a call on the plot too.
    if (view.on_plot.size() >= 2 && view.descriptor != calls[view.open].result)
        for (std::size_t i = view.on_plot[1] + 1; i < calls.size(); ++i)
            if (calls[i].name == "close" && first_argument(calls[i]) == calls[view.open].result) {
                view.on_plot.insert(view.on_plot.begin() + 2, i);
                break;
            }
    return view;
}

std::string names_of(const std::vector<system_call>& calls, const std::vector<std::size_t>& which)
{
    std::string names;
    for (const std::size_t i : which)
        names += (names.empty() ? "" : " ") + plain_call_name(calls[i].name);
    return names;
}

std::string names_of(const std::vector<system_call>& calls)
{
    std::vector<std::size_t> all(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
        all[i] = i;
    return names_of(calls, all);
}

// What a launcher (a shell, setpriv) did before it became the program is
// none of the program's: its calls are those after the last execve.
std::vector<system_call> the_programs_calls(const std::string& log)
{
    std::vector<system_call> calls = parse_strace_log(log);
    std::size_t start = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "execve")
            start = i + 1;
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(start));
    return calls;
}

// The open's flags, but O_LARGEFILE, which a 32-bit C library adds.
std::set<std::string> open_flags(const system_call& open)
{
    const std::string args = open.args;
    std::string flags = args.substr(args.rfind(", ") + 2);
    std::set<std::string> set;
    std::istringstream words(flags);
    for (std::string flag; std::getline(words, flag, '|');)
        if (flag != "O_LARGEFILE")
            set.insert(flag);
    return set;
}

// One kind of plot; each is run with the standard descriptors as a shell
// leaves them, with all three closed, and with standard error alone closed,
// where the plot would take descriptor 2 and no lower.
struct plot_kind_case {
    const char* title;
    const char* make;  // shell commands that make ./plot in the scratch folder
    std::string (*message)(const std::string&);  // of the plot's full name
    // The calls on the plot, from the open to the close, the status, and
    // whether the plot afterwards holds the fixed header.
    const char* calls;
    int status;
    bool fixed;
    // Run once more on the plot followed by a mebibyte: the same calls,
    // whatever its size.
    bool also_a_mebibyte = false;
    // Each read and write on the plot, as count_offset_result gives it,
    // and the close returning 0; or nothing, where not held.
    const char* moved = nullptr;
    // The whole run's calls after the plot's close; or nothing, where not
    // held.
    const char* after_the_close = nullptr;
};

std::string success(const std::string&) { return success_message; }

const plot_kind_case plot_kinds[] = {
    {"Fix", "printf '\\033.(IN;AP;PU;SI;PA1;' >plot", success,
     "open fstat fstatfs pread pwrite close", 0, true, true, "14@0=14 14@0=14", "write exit_group"},
    {"AlreadyFixed", "printf '\\033.(IN;PU;PU;PU;PA1;' >plot", not_fixable,
     "open fstat fstatfs pread close", 1, false, true, "14@0=14", "write exit_group"},
    {"DiffersAtTheLastByte", "printf '\\033.(IN;AP;PU;SJ;PA1;' >plot", not_fixable,
     "open fstat fstatfs pread close", 1, false, true, "14@0=14", "write exit_group"},
    {"OneByteShort", "printf '\\033.(IN;AP;PU;S' >plot", not_fixable, "open fstat close", 1, false},
    {"Empty", ": >plot", not_fixable, "open fstat close", 1, false},
    {"Fifo", "mkfifo plot", not_fixable, "open fstat close", 1, false},
    {"NullDevice", "ln -s /dev/null plot", not_fixable, "open fstat close", 1, false},
    {"Missing", ":", open_failed, "open", 1, false},
    {"Directory", "mkdir plot", open_failed, "open", 1, false},
};

struct closed_descriptors {
    const char* title;
    const char* redirections;
    bool output_closed;
    // What the signal mask, which the program lets fail, is failed with, so
    // that errno still holds it at the plot's open; or nothing.
    const char* stale_errno;
};

const closed_descriptors closings[] = {
    {"NoneClosed", "", false, nullptr},
    {"AllThreeClosed", "<&- >&- 2>&-", true, nullptr},
    {"ErrorClosed", "2>&-", false, nullptr},
    // EAGAIN is a lease's refusal: an open that took descriptor 0 is no
    // reason to look at the name again or to open the plot once more.
    {"InputClosedAfterAStaleEagain", "<&-", false, "EAGAIN"},
};

// The signal mask the program sets before it opens the plot: where it is
// in the trace, or calls.size().
std::size_t signal_mask(const std::vector<system_call>& calls, const plot_view& view)
{
    std::size_t mask = calls.size();
    for (std::size_t i = 0; i < view.open && i < calls.size(); ++i)
        if (calls[i].name == "rt_sigprocmask")
            mask = i;
    return mask;
}

// strace's when= counts a process's calls of one name from its start, and
// on through an execve: the place of calls[at] among those.
std::size_t ordinal(const std::vector<system_call>& calls, std::size_t at)
{
    std::size_t same = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (calls[i].name == calls[at].name)
            ++same;
    return same;
}

// strace, with the injections given, runs a shell that closes what the
// case says and becomes the program.
child_result traced_shell(const std::string& strace, const closed_descriptors& closing,
                          const std::string& name, const fs::path& log,
                          const std::vector<std::string>& injects)
{
    std::vector<std::string> options = {"-xx", "-s", "65536"};
    options.insert(options.end(), injects.begin(), injects.end());
    return run_child(under_strace(strace, log.string(), options,
                                  {"/bin/sh", "-c",
                                   std::string("exec \"$0\" \"$@\" ") + closing.redirections,
                                   tarvek_program().string(), name}),
                     log.parent_path());
}

// The failure of the signal mask the closing asks for, placed by a run on
// a plot of the kind with nothing made up.
std::vector<std::string> stale_errno_injection(const std::string& strace,
                                               const plot_kind_case& kind,
                                               const closed_descriptors& closing)
{
    if (closing.stale_errno == nullptr)
        return {};
    scratch_dir dry;
    const child_result made = run_child({"/bin/sh", "-c", kind.make}, dry.path());
    EXPECT_EQ(made.status, 0) << made.err;
    const fs::path log = dry / "calls.log";
    const std::string name = (dry / "plot").string();
    static_cast<void>(traced_shell(strace, closing, name, log, {}));
    const std::vector<system_call> calls = parse_strace_log(read_file(log));
    const std::size_t mask = signal_mask(calls, view_of(calls, name));
    if (mask == calls.size()) {
        ADD_FAILURE() << "no signal mask before the plot's open: " << names_of(calls);
        return {};
    }
    return {"-e", "inject=rt_sigprocmask:error=" + std::string(closing.stale_errno) +
                      ":when=" + std::to_string(ordinal(calls, mask))};
}

std::string count_offset_result(const system_call& call);

// The plot, followed by at least that many bytes of plot.
void pad(const fs::path& file, std::size_t padding)
{
    std::string body;
    while (body.size() < padding)
        body += "PA1000,1000;PD2000,1000,2000,2000;PU;\r\n";
    write_file(file, read_file(file) + body);
}

// One run of the program on a plot of the kind, padded as asked, with the
// descriptors closed.
void expect_the_jobs_calls_alone(const std::string& strace, const plot_kind_case& kind,
                                 const closed_descriptors& closing, std::size_t padding)
{
    SCOPED_TRACE(std::string(closing.title) + (padding > 0 ? ", a mebibyte more" : ""));
    scratch_dir scratch;
    const child_result made = run_child({"/bin/sh", "-c", kind.make}, scratch.path());
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string name = (scratch / "plot").string();
    const bool regular = fs::is_regular_file(fs::symlink_status(scratch / "plot"));
    if (padding > 0)
        pad(scratch / "plot", padding);
    const std::string before = regular ? read_file(scratch / "plot") : "";

    // The program's calls are those after the last execve.
    const std::vector<std::string> injects = stale_errno_injection(strace, kind, closing);
    const fs::path log = scratch / "calls.log";
    const child_result result = traced_shell(strace, closing, name, log, injects);
    const std::vector<system_call> calls = the_programs_calls(read_file(log));
    if (closing.stale_errno != nullptr) {
        const std::size_t mask = signal_mask(calls, view_of(calls, name));
        ASSERT_LT(mask, calls.size()) << names_of(calls);
        EXPECT_EQ(calls[mask].result, -1) << "the signal mask was not failed";
    }

    const bool output_closed = closing.output_closed;
    EXPECT_EQ(result.status, kind.status) << result.err;
    EXPECT_EQ(result.out, output_closed ? "" : kind.message(name));
    if (regular) {
        EXPECT_EQ(read_file(scratch / "plot"),
                  kind.fixed ? fixed + before.substr(fixed.size()) : before);
    }

    const plot_view view = view_of(calls, name);
    ASSERT_LT(view.open, calls.size()) << "no open of " << name << ": " << names_of(calls);
    const system_call& open = calls[view.open];
    EXPECT_EQ(open_flags(open),
              (std::set<std::string>{"O_RDWR", "O_NOCTTY", "O_NONBLOCK", "O_CLOEXEC"}))
        << open.args;
    std::vector<std::size_t> used = view.on_plot;
    // Where the open took a standard descriptor, the plot moved above 2 in
    // one call, with close-on-exec, and the low one was closed at once.
    if (open.result >= 0 && open.result <= 2) {
        ASSERT_GE(used.size(), 3u) << names_of(calls, used);
        EXPECT_EQ(calls[used[1]].args, std::to_string(open.result) + ", F_DUPFD_CLOEXEC, 3");
        EXPECT_EQ(plain_call_name(calls[used[2]].name), "close");
        EXPECT_EQ(first_argument(calls[used[2]]), open.result);
        used.erase(used.begin() + 1, used.begin() + 3);
    }
    EXPECT_EQ(names_of(calls, used), kind.calls);
    if (open.result >= 0) {
        EXPECT_GT(view.descriptor, 2) << "the plot is used through a standard descriptor";
    }
    if (kind.moved != nullptr) {
        std::string moved;
        for (const std::size_t i : used) {
            const std::string plain = plain_call_name(calls[i].name);
            if (plain == "pread" || plain == "pwrite")
                moved += (moved.empty() ? "" : " ") + count_offset_result(calls[i]);
        }
        EXPECT_EQ(moved, kind.moved);
        EXPECT_EQ(calls[used.back()].result, 0) << "the close";
    }
#ifndef TARVEK_SANITIZE
    // A sanitized build makes calls of its own at the end.
    if (kind.after_the_close != nullptr) {
        std::vector<system_call> after(calls.begin() + static_cast<long>(view.on_plot.back()) + 1,
                                       calls.end());
        // Under qemu-user, strace traces the emulator, whose own heap may
        // grow as it translates the last of the program, and whose threads
        // wake each other as it ends: a brk or a futex the program cannot
        // make on the host, since the emulator keeps the guest's heap to
        // itself and the program has one thread.
        if (program_is_emulated)
            after.erase(std::remove_if(after.begin(), after.end(),
                                       [](const system_call& call) {
                                           return call.name == "brk" || call.name == "futex";
                                       }),
                        after.end());
        EXPECT_EQ(names_of(after), kind.after_the_close);
    }
#endif

    // One write of the whole message, once the plot is closed or refused.
    ASSERT_EQ(view.messages.size(), 1u) << names_of(calls);
    const system_call& said = calls[view.messages[0]];
    const std::string message = kind.message(name);
    EXPECT_EQ(quoted_bytes(said), message);
    EXPECT_EQ(said.result, output_closed ? -1 : static_cast<long long>(message.size()));
    EXPECT_GT(view.messages[0], view.on_plot.back()) << "said while the plot was open";
}

class SystemCalls : public testing::TestWithParam<plot_kind_case> {};

// Kills: posix/open-without-cloexec, posix/open-without-noctty,
// posix/open-without-nonblock, posix/plot-may-stay-on-descriptor-2,
// posix/plot-moved-only-to-2, posix/plot-moved-without-cloexec,
// posix/descriptor-0-taken-for-a-lease (fd < 0 turned fd <= 0 before the
// second open; fd < 1 too).
TEST_P(SystemCalls, OnThePlotAndTheOutputAreTheJobsAlone)
{
    TOOL_OR_SKIP(strace, "strace");
    for (const closed_descriptors& closing : closings) {
        // qemu-user-static keeps the program's signal mask itself: a
        // failure strace makes of its own call never reaches the program.
        if (closing.stale_errno != nullptr && program_is_emulated)
            continue;
        expect_the_jobs_calls_alone(strace, GetParam(), closing, 0);
        if (GetParam().also_a_mebibyte)
            expect_the_jobs_calls_alone(strace, GetParam(), closing, std::size_t{1} << 20);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SystemCalls, testing::ValuesIn(plot_kinds),
                         table::by_title());

// The program's one change of its signal mask, before the plot's open,
// adds the two signals that could kill a write to the mask it inherited:
// SIG_BLOCK, never SIG_SETMASK, whose set would replace the parent's (and
// let a signal it left pending end the run: ParentsMask).
// Kills: posix/inherited-mask-replaced, posix/signals-unblocked.
TEST(SignalMask, AddsThePipeAndTheFileSizeLimitToTheInheritedOne)
{
    if (program_is_emulated)
        GTEST_SKIP() << "under qemu-user-static the emulator keeps the program's signal mask "
                        "itself: strace never sees the program's call";
    TOOL_OR_SKIP(strace, "strace");
    scratch_dir scratch;
    write_file(scratch / "plot.prn", plot);
    const child_result result = run_child(
        under_strace(strace, "calls.log", {}, {tarvek_program().string(), "plot.prn"}),
        scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<system_call> calls = the_programs_calls(read_file(scratch / "calls.log"));
    const std::size_t mask = signal_mask(calls, view_of(calls, "plot.prn"));
    ASSERT_LT(mask, calls.size()) << "no signal mask before the plot's open: " << names_of(calls);
    // The last argument is the size of the kernel's set, which is the
    // machine's.
    const std::string& args = calls[mask].args;
    EXPECT_EQ(args.substr(0, args.rfind(", ")), "SIG_BLOCK, [PIPE XFSZ], NULL") << args;
}

// An open refused for good (here EACCES, which is above EAGAIN, a lease's
// refusal) is the one call on the plot: no second look at the name, no
// second open, and then the message.  Refused for real: the plot is
// read-only, and root, who may write it all the same, runs the program as
// nobody.
// Kills: posix/open-retried-after-any-error-above-eagain (errno ==
// EWOULDBLOCK turned errno >= EWOULDBLOCK).
TEST(RefusedOpen, IsTheOnlyCallBeforeTheMessage)
{
    TOOL_OR_SKIP(strace, "strace");
    std::vector<std::string> as_nobody;
    if (geteuid() == 0) {
        TOOL_OR_SKIP(setpriv, "setpriv");
        as_nobody = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    scratch_dir scratch;
    write_file(scratch / "plot.prn", plot);
    fs::permissions(scratch / "plot.prn",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A copy the user nobody can reach, wherever the build is.
    fs::copy_file(tarvek_program(), scratch / ".tarvek");
    std::vector<std::string> command = as_nobody;
    command.insert(command.end(), {(scratch / ".tarvek").string(), "plot.prn"});
    const child_result result = run_child(under_strace(strace, "calls.log", {}, command), scratch.path());
    EXPECT_EQ(result.out, open_failed("plot.prn"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(scratch / "plot.prn"), plot);

    const std::string log = read_file(scratch / "calls.log");
    const std::vector<system_call> calls = the_programs_calls(log);
    const plot_view view = view_of(calls, "plot.prn");
    ASSERT_LT(view.open, calls.size()) << "no open of plot.prn: " << names_of(calls);
    const std::size_t open_line = log.find("\"plot.prn\", O_RDWR");
    ASSERT_NE(open_line, std::string::npos) << log;
    EXPECT_EQ(log.compare(log.find(" = ", open_line), 12, " = -1 EACCES"), 0)
        << "the open was not refused so: " << log.substr(open_line, 120);
    std::vector<std::size_t> seen = view.on_plot;
    seen.insert(seen.end(), view.messages.begin(), view.messages.end());
    EXPECT_EQ(names_of(calls, seen), "open write");
}

// Whatever the name's length, up to the longest argument Linux passes
// (MAX_ARG_STRLEN, 128 KiB with its zero byte), the message is one call
// on standard output: a log opened with O_APPEND keeps it whole.
TEST(MessageWrite, IsOneWhateverTheNameLength)
{
    TOOL_OR_SKIP(strace, "strace");
    scratch_dir scratch;
    write_file(scratch / "plot.prn", fixed + ";");
    const fs::path log = scratch / "strace.log";
    std::string path_long;  // a fixed plot, the longest name a path may be
    while (path_long.size() + 2 + 8 < 4096)
        path_long += "./";
    path_long += "plot.prn";
    std::string argument_long;  // no such file: too long a path
    while (argument_long.size() + 2 + 11 <= 131071)
        argument_long += "./";
    argument_long += "missing.prn";
    const std::pair<std::string, std::string> cases[] = {
        {path_long, not_fixable(path_long)}, {argument_long, open_failed(argument_long)}};
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE("a name of " + std::to_string(name.size()) + " bytes");
        const child_result result =
            run_child(under_strace(strace, log.string(),
                                   {"-s", "0", "-e", "trace=write,writev,pwrite64,pwritev"},
                                   {tarvek_program().string(), name}),
                      scratch.path());
        EXPECT_EQ(result.out, message);
        EXPECT_EQ(result.status, 1);
        std::vector<system_call> on_output;
        for (const system_call& call : parse_strace_log(read_file(log)))
            if (call.args.rfind("1, ", 0) == 0)
                on_output.push_back(call);
        ASSERT_EQ(on_output.size(), 1u) << names_of(on_output);
        EXPECT_EQ(on_output[0].result, static_cast<long long>(message.size()));
    }
}

// How much a read or write moved, and what it returned: "14@0=14" for 14
// bytes at offset 0; "20=20" for the 20 bytes of a message, which names
// no offset.
std::string count_offset_result(const system_call& call)
{
    std::vector<std::string> args;
    std::istringstream fields(call.args);
    for (std::string field; std::getline(fields, field, ',');)
        args.push_back(field.substr(field.find_first_not_of(' ')));
    const std::string plain = plain_call_name(call.name);
    if (plain == "writev") {
        long long total = 0;
        for (std::size_t at = call.args.find("iov_len="); at != std::string::npos;
             at = call.args.find("iov_len=", at + 1))
            total += std::strtoll(call.args.c_str() + at + 8, nullptr, 10);
        return std::to_string(total) + "=" + std::to_string(call.result);
    }
    const std::string moved =
        plain == "write" ? args.back() : args.at(args.size() - 2) + "@" + args.back();
    return moved + "=" + std::to_string(call.result);
}

std::string hex(const std::string& bytes)
{
    std::string digits;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        digits += {"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    }
    return digits;
}

// One call of the layer's made up by strace: an interruption, a call that
// moves nothing, or one that moves only part.  The layer must carry on as
// the system lets it: again after an interruption, from where a short call
// stopped, and never for ever.
struct made_up_call {
    const char* title;
    const char* call;    // as strace names it
    std::string inject;  // what follows the call in strace's -e inject=
    int status;
    std::function<std::string(const std::string&)> said;  // of the plot's full name
    std::string plot_after;
    const char* calls;      // each call of the kind, as count_offset_result gives it
    std::string last_moved; // the bytes the last of them carried
};

class MadeUpCall : public testing::TestWithParam<made_up_call> {};

// Kills: posix/read-not-retried-after-eintr, posix/read-loops-on-nothing,
// posix/read-short-not-continued, posix/read-continues-at-offset-0,
// posix/write-not-retried-after-eintr, posix/write-loops-on-nothing,
// posix/write-short-not-continued, posix/message-not-retried-after-eintr,
// posix/message-loops-on-nothing, posix/message-short-restarts, and each
// loop's errno == EINTR made <= EINTR, which would retry a refusal for
// ever: timeout ends that run, a failure.
TEST_P(MadeUpCall, IsMetAsTheSystemMeantIt)
{
    TOOL_OR_SKIP(strace, "strace");
    TOOL_OR_SKIP(timeout, "timeout");
    const made_up_call& c = GetParam();
    scratch_dir scratch;
    const fs::path file = scratch / "plot.prn";
    write_file(file, plot);
    const fs::path log = scratch / "calls.log";
    // Only the plot's calls are traced and made up, or only the writes: the
    // loader's reads are none of the program's.
    const bool message = std::string(c.call) == "write";
    std::vector<std::string> options = {"-xx", "-s", "65536"};
    if (message)
        options.insert(options.end(), {"-e", "trace=write"});
    else
        options.insert(options.end(), {"-P", file.string()});
    options.insert(options.end(), {"-e", std::string("inject=") + c.call + ":" + c.inject});
    std::vector<std::string> argv = {timeout, "10"};
    const std::vector<std::string> traced =
        under_strace(strace, log.string(), options, {tarvek_program().string(), file.string()});
    argv.insert(argv.end(), traced.begin(), traced.end());
    const child_result result = run_child(argv, scratch.path());

    EXPECT_EQ(result.status, c.status) << "124: the program did not end: " << result.err;
    EXPECT_EQ(result.out, c.said(file.string()));
    EXPECT_EQ(read_file(file), c.plot_after);
    std::string made;
    std::string last_moved;
    for (const system_call& call : parse_strace_log(read_file(log)))
        if (call.name == c.call) {
            made += (made.empty() ? "" : " ") + count_offset_result(call);
            last_moved = quoted_bytes(call);
        }
    EXPECT_EQ(made, c.calls);
    EXPECT_EQ(last_moved, c.last_moved);
}

// What a pread of 7 bytes of the plot would have put in the buffer.
const std::string first_seven = "poke_exit=@arg2=" + hex(quattro.substr(0, 7));
const std::string fixed_plot = fixed + plot_body;
const std::string fixed_tail = fixed.substr(7);
std::string nothing(const std::string&) { return ""; }
std::string success_but_five(const std::string&) { return success_message.substr(5); }

INSTANTIATE_TEST_SUITE_P(
    Posix, MadeUpCall,
    testing::Values(
        made_up_call{"ReadInterrupted", "pread64", "error=EINTR:when=1", 0, success,
                     fixed_plot, "14@0=-1 14@0=14", quattro},
        made_up_call{"ReadGivesNothing", "pread64", "retval=0", 1, not_fixable, plot,
                     "14@0=0", ""},
        made_up_call{"ReadStopsShort", "pread64", "retval=7:when=1:" + first_seven, 0,
                     success, fixed_plot, "14@0=7 7@7=7", quattro.substr(7)},
        made_up_call{"WriteInterrupted", "pwrite64", "error=EINTR:when=1", 0, success,
                     fixed_plot, "14@0=-1 14@0=14", fixed},
        made_up_call{"WriteTakesNothing", "pwrite64", "retval=0", 1, write_failed, plot,
                     "14@0=0", fixed},
        // strace made the first write up: only the second reached the file.
        made_up_call{"WriteStopsShort", "pwrite64", "retval=7:when=1", 0, success,
                     quattro.substr(0, 7) + fixed_tail + plot_body, "14@0=7 7@7=7", fixed_tail},
        made_up_call{"MessageInterrupted", "write", "error=EINTR:when=1", 0, success,
                     fixed_plot, "20=-1 20=20", success_message},
        made_up_call{"MessageTakesNothing", "write", "retval=0", 0, nothing, fixed_plot, "20=0",
                     success_message},
        made_up_call{"MessageStopsShort", "write", "retval=5:when=1", 0,
                     success_but_five, fixed_plot, "20=5 15=15",
                     success_message.substr(5)},
        // Refusals numbered below EINTR, as a file made immutable after the
        // open or a FUSE server may answer: each is the end of its loop.
        made_up_call{"ReadRefusedWithEperm", "pread64", "error=EPERM", 1, read_failed, plot,
                     "14@0=-1", ""},
        made_up_call{"WriteRefusedWithEnoent", "pwrite64", "error=ENOENT", 1, write_failed, plot,
                     "14@0=-1", fixed},
        made_up_call{"MessageRefusedWithEsrch", "write", "error=ESRCH", 0, nothing, fixed_plot,
                     "20=-1", success_message}),
    table::by_title());

// A call the program lets fail, because nothing it decides hangs on it,
// leaves errno at EINTR; a later call that moves nothing then reports the
// end of the plot, a write the disk took nothing of, or an output that
// takes nothing, and never an interruption to try again.  The failed call
// is the signal mask the program sets, or the close of the standard
// descriptor the plot took before it moved above it.
struct ignored_call {
    const char* title;
    const char* redirections;  // of the shell that becomes strace
    // Where it is in a run with nothing made up, or calls.size().
    std::size_t (*in)(const std::vector<system_call>& calls, const plot_view& view);
    // Whether strace traces, and so counts for when=, only the calls on the
    // plot and on standard output.
    bool on_the_plot_or_output_alone;
};

// With standard input and error closed the plot takes descriptor 0 (2
// under qemu-user-static), moves above 2, and closes the low one.
std::size_t low_descriptor_close(const std::vector<system_call>& calls, const plot_view& view)
{
    const bool moved = view.open < calls.size() && calls[view.open].result <= 2 &&
                       view.on_plot.size() >= 3;
    return moved ? view.on_plot[2] : calls.size();
}

const ignored_call mask_set = {"the signal mask", "", signal_mask, false};
// A sanitized build's runtime reads /proc/self/maps before main, and reads
// it once more, with descriptors of its own opened and closed, whenever
// the text outgrows its buffer, which hangs on where the system put the
// libraries: the number of closes before the program's own varies from run
// to run, and a when= counted over them all misses the low one.  strace's
// word that it found plot.prn under its full name goes to the standard
// error closed here.
const ignored_call low_close = {"the low descriptor's close", "<&- 2>&-", low_descriptor_close,
                                true};

struct stale_interruption {
    const char* title;
    const ignored_call* interrupted;
    const char* call;  // as strace names the call that moves nothing
    int status;
    std::string (*said)(const std::string&);
    std::string plot_after;
    const char* calls;  // each call of its kind, as count_offset_result gives it
};

// The calls of that name on the plot, or the message's writes.
std::vector<std::size_t> calls_named(const std::vector<system_call>& calls, const plot_view& view,
                                     const std::string& name)
{
    if (name == "write")
        return view.messages;
    std::vector<std::size_t> named;
    for (const std::size_t i : view.on_plot)
        if (calls[i].name == name)
            named.push_back(i);
    return named;
}

// The shell closes what the case says and becomes strace, whose log is
// closed on exec: the log holds the program's calls alone, the loader's
// among them, unless the trace is narrowed to the plot's and the output's.
std::vector<std::string> traced_run(const std::string& strace, const stale_interruption& c,
                                    const fs::path& log, const std::vector<std::string>& injects)
{
    std::vector<std::string> options = {"-xx", "-s", "65536"};
    options.insert(options.end(), injects.begin(), injects.end());
    // Standard output is the pipe the test reads, which strace knows by the
    // name the kernel gives it; the shell's own is that pipe.
    const std::string narrowed =
        c.interrupted->on_the_plot_or_output_alone
            ? "-P plot.prn -P \"$(readlink /proc/$$/fd/1)\" "
            : "";
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "exec \"$0\" " + narrowed + "\"$@\" " +
                                         c.interrupted->redirections};
    const std::vector<std::string> traced =
        under_strace(strace, log.string(), options, {tarvek_program().string()});
    argv.insert(argv.end(), traced.begin(), traced.end());
    return argv;
}

// A run with nothing made up says where the calls come in the program's
// run: the interrupted one, and the first of those that move nothing.
std::vector<std::string> injections_for(const std::string& strace, const stale_interruption& c)
{
    scratch_dir dry;
    write_file(dry / "plot.prn", plot);
    std::vector<std::string> argv = traced_run(strace, c, dry / "calls.log", {});
    argv.emplace_back("plot.prn");
    const child_result made = run_child(argv, dry.path());
    EXPECT_EQ(made.status, 0) << made.err;
    const std::vector<system_call> calls = parse_strace_log(read_file(dry / "calls.log"));
    const plot_view view = view_of(calls, "plot.prn");
    const std::size_t interrupted = c.interrupted->in(calls, view);
    const std::vector<std::size_t> targets = calls_named(calls, view, c.call);
    if (interrupted == calls.size() || targets.empty()) {
        ADD_FAILURE() << "no " << c.interrupted->title << " or no " << c.call << ": "
                      << names_of(calls);
        return {};
    }
    return {"-e", "inject=" + calls[interrupted].name +
                      ":error=EINTR:when=" + std::to_string(ordinal(calls, interrupted)),
            "-e", "inject=" + std::string(c.call) +
                      ":retval=0:when=" + std::to_string(ordinal(calls, targets[0]))};
}

class StaleInterruption : public testing::TestWithParam<stale_interruption> {};

// Kills: posix/read-retried-on-nothing-after-eintr,
// posix/write-retried-on-nothing-after-eintr,
// posix/message-retried-on-nothing-after-eintr (each loop's "< 0 && errno
// == EINTR" turned "< 1 && errno == EINTR").
TEST_P(StaleInterruption, IsNoReasonToTryAgain)
{
    TOOL_OR_SKIP(strace, "strace");
    TOOL_OR_SKIP(timeout, "timeout");
    const stale_interruption& c = GetParam();
    if (c.interrupted == &mask_set && program_is_emulated)
        GTEST_SKIP() << "under qemu-user-static the emulator keeps the program's signal mask "
                        "itself: a failure strace makes of its own call never reaches the program";
    const std::vector<std::string> injects = injections_for(strace, c);
    ASSERT_FALSE(injects.empty());
    const fs::path log = fs::temp_directory_path() / ("tarvek-strace-" + std::to_string(getpid()));
    process_case run = {c.title, {{"plot.prn", plot}}, {}, {"plot.prn"}, c.said("plot.prn"),
                        c.status, {}};
    if (c.plot_after != plot)
        run.changed = {{"plot.prn", c.plot_after}};
    check_case(run, [&](const scratch_dir&) {
        std::vector<std::string> argv = traced_run(strace, c, log, injects);
        argv.insert(argv.begin(), {timeout, "10"});
        return argv;
    });
    const std::vector<system_call> calls = parse_strace_log(read_file(log));
    fs::remove(log);
    const plot_view view = view_of(calls, "plot.prn");
    const std::size_t interrupted = c.interrupted->in(calls, view);
    ASSERT_LT(interrupted, calls.size()) << names_of(calls);
    EXPECT_EQ(calls[interrupted].result, -1) << c.interrupted->title << " was not interrupted";
    std::string made;
    for (const std::size_t i : calls_named(calls, view, c.call))
        made += (made.empty() ? "" : " ") + count_offset_result(calls[i]);
    EXPECT_EQ(made, c.calls) << names_of(calls);
}

INSTANTIATE_TEST_SUITE_P(
    Posix, StaleInterruption,
    testing::Values(
        stale_interruption{"MaskThenReadGivesNothing", &mask_set, "pread64", 1, not_fixable,
                           plot, "14@0=0"},
        stale_interruption{"MaskThenWriteTakesNothing", &mask_set, "pwrite64", 1, write_failed,
                           plot, "14@0=0"},
        stale_interruption{"MaskThenMessageTakesNothing", &mask_set, "write", 0, nothing,
                           fixed_plot, "20=0"},
        stale_interruption{"CloseThenReadGivesNothing", &low_close, "pread64", 1, not_fixable,
                           plot, "14@0=0"},
        stale_interruption{"CloseThenWriteTakesNothing", &low_close, "pwrite64", 1, write_failed,
                           plot, "14@0=0"},
        stale_interruption{"CloseThenMessageTakesNothing", &low_close, "write", 0, nothing,
                           fixed_plot, "20=0"}),
    table::by_title());

}  // namespace
