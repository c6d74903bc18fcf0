"""The slips tools/mutate/mutate.py tries by hand: those the operators of
operators.py cannot make.

A slip is two lines: its name, its kind and its file; then, indented, its
point (see places.py): the function, declaration, row or directive it is
in, the tokens around it, and the text it changes with what it leaves.
@ROW.before_name and @ROW.after_name stand for that field of a row of the
outcome table, as it is today.  A slip that cannot change what the
program does, or changes it only where no suite on this kind of machine
can go, must survive: its reason is kept in reasons.txt, as every
survivor's is.  A test written to catch a slip names it in a `Kills:`
comment.
"""
from mutant import mutants_at
from places import Places, read_point

TABLE = r"""
core/header-check-skips-last-byte bound src/tarvek.h
    reads_as: `at => at + 1` < header_size
core/header-check-takes-one-short comparison src/tarvek.h
    reads_as: if (got `!= static_cast<int>(header_size) => < static_cast<int>(header_size) - 1` )
core/unexaminable-is-not-fixable wrong-result src/tarvek.h
    judge: case plot_kind::unexaminable: return outcome:: `read_failed => not_fixable`
core/not-a-file-is-read case-dropped src/tarvek.h
    judge: `case plot_kind::not_a_file: => ` case plot_kind::too_short:
core/too-short-is-read case-dropped src/tarvek.h
    judge: case plot_kind::not_a_file: `case plot_kind::too_short: => ` return outcome::not_fixable;
core/read-error-is-not-fixable wrong-result src/tarvek.h
    judge: if (got == unreadable) return outcome::`read_failed => not_fixable`
core/header-written-one-short constant src/tarvek.h
    judge: const size_t went_out = Os::write_at_start(plot, fixed_header.data(), `header_size => header_size - 1` )
core/success-unconfirmed check-dropped src/tarvek.h
    judge: if (went_out == header_size `&& holds<Os>(plot, fixed_header) => ` )
core/success-on-a-part comparison src/tarvek.h
    judge: if (went_out `== header_size => > 0` && holds<Os>(plot, fixed_header))
core/success-confirmed-against-quattro argument src/tarvek.h
    judge: if (went_out == header_size && holds<Os>(plot, `fixed_header => quattro_header` ))
core/restore-writes-the-fixed-header argument src/tarvek.h
    judge: if (Os::write_at_start(plot, `quattro_header => fixed_header` .data(), went_out) == went_out && holds<Os>(plot, quattro_header))
core/restore-writes-the-whole-header argument src/tarvek.h
    judge: if (Os::write_at_start(plot, quattro_header.data(), `went_out => header_size` ) == went_out && holds<Os>(plot, quattro_header))
core/restore-count-unchecked check-dropped src/tarvek.h
    judge: if (Os::write_at_start(plot, quattro_header.data(), went_out) `== went_out => >= 0` && holds<Os>(plot, quattro_header))
core/restore-unconfirmed check-dropped src/tarvek.h
    judge: if (Os::write_at_start(plot, quattro_header.data(), went_out) == went_out `&& holds<Os>(plot, quattro_header) => ` )
core/damage-not-said wrong-result src/tarvek.h
    judge: return outcome:: `header_damaged => write_undone`
core/flush-inverted comparison src/tarvek.h
    holds: if (`!Os::flush(plot) => Os::flush(plot)`)
core/no-read-back-is-a-mismatch check-dropped src/tarvek.h
    holds: return `got == not_read_back || reads_as(got, bytes, written) => reads_as(got, bytes, written)`
core/read-back-against-quattro argument src/tarvek.h
    holds: return got == not_read_back || reads_as(got, bytes, `written => quattro_header` )
core/close-failure-ignored check-dropped src/tarvek.h
    fix_named_plot: if ( `!Os::close(plot) && facts(verdict).may_hold_a_write => false` )
core/empty-name-shows-usage condition src/tarvek.h
    fix_plot: const outcome_facts& end = facts(name == `nullptr => nullptr || *name == 0` ? outcome::usage : fix_named_plot<Os>(name))
core/name-said-always condition src/tarvek.h
    fix_plot: Os::say(said, `said.after_name != nullptr ? name : nullptr => name` )
core/name-never-said condition src/tarvek.h
    fix_plot: Os::say(said, `said.after_name != nullptr ? name : => ` nullptr)
core/status-zero-for-failures condition src/tarvek.h
    fix_plot: return `end.exit_status => &end != &facts(outcome::usage) ? exit_fixed : exit_failed`
core/read-failure-says-open constant src/outcomes.def
    TARVEK_OUTCOME(read_failed): `@read_failed.before_name => @open_failed.before_name`
core/refused-write-says-read constant src/outcomes.def
    TARVEK_OUTCOME(write_refused): `@write_refused.before_name => @read_failed.before_name`
core/damage-message-unended constant src/outcomes.def
    TARVEK_OUTCOME(header_damaged): `NL => ` )
posix/open-without-noctty flag-dropped src/os_posix.cpp
    posix::open_for_update: constexpr int flags = O_RDWR `| O_NOCTTY => ` | O_CLOEXEC
posix/open-without-cloexec flag-dropped src/os_posix.cpp
    posix::open_for_update: constexpr int flags = O_RDWR | O_NOCTTY `| O_CLOEXEC => `
posix/open-without-nonblock flag-dropped src/os_posix.cpp
    posix::open_for_update: int fd = system_open(name, flags `| O_NONBLOCK => ` )
posix/open-for-reading constant src/os_posix.cpp
    posix::open_for_update: constexpr int flags = `O_RDWR => O_RDONLY` | O_NOCTTY | O_CLOEXEC
posix/open-appending flag-added src/os_posix.cpp
    posix::open_for_update: constexpr int flags = O_RDWR | O_NOCTTY | `O_CLOEXEC => O_CLOEXEC | O_APPEND`
posix/leased-plot-opened-without-waiting flag-added src/os_posix.cpp
    posix::open_for_update: fd = system_open(name, `flags => flags | O_NONBLOCK` )
posix/open-by-the-c-library call src/os_posix.cpp
    system_open: return `static_cast<int>(syscall(SYS_open, name, flags | O_LARGEFILE) => open(name, flags` )
posix/open-without-largefile flag-dropped src/os_posix.cpp
    system_open: return static_cast<int>(syscall(SYS_open, name, flags `| O_LARGEFILE => ` ))
posix/move-by-the-c-library call src/os_posix.cpp
    system_fcntl: return `static_cast<int>(syscall(SYS_fcntl, fd, command, argument) => fcntl(fd, command, argument` )
posix/plot-moved-only-to-2 constant src/os_posix.cpp
    posix::open_for_update: const int moved = system_fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO `+ 1 => ` )
posix/plot-moved-without-cloexec flag-dropped src/os_posix.cpp
    posix::open_for_update: const int moved = system_fcntl(fd, `F_DUPFD_CLOEXEC => F_DUPFD` , STDERR_FILENO + 1)
posix/failed-move-keeps-the-low-descriptor wrong-result src/os_posix.cpp
    posix::open_for_update: return moved < 0 ? `no_plot => fd` : moved
posix/failed-move-unchecked check-dropped src/os_posix.cpp
    posix::open_for_update: return `moved < 0 ? no_plot : => ` moved
posix/fstat-failure-is-not-a-file wrong-result src/os_posix.cpp
    posix::examine: return tarvek::plot_kind:: `unexaminable => not_a_file`
posix/short-plot-examined-further wrong-result src/os_posix.cpp
    posix::examine: return `tarvek::plot_kind::too_short => kind_by_file_system(fd)`
posix/fstatfs-failure-is-a-file wrong-result src/os_posix.cpp
    kind_by_file_system: return tarvek::plot_kind:: `unexaminable => disk_file`
posix/proc-forgotten constant-dropped src/os_posix.cpp
    pseudo_file_systems: `0x9fa0, => `
posix/sysfs-forgotten constant-dropped src/os_posix.cpp
    pseudo_file_systems: `0x62656572, => `
posix/pseudo-verdict-inverted wrong-result src/os_posix.cpp
    kind_by_file_system: return pseudo ? tarvek::plot_kind:: `not_a_file : tarvek::plot_kind::disk_file => disk_file : tarvek::plot_kind::not_a_file`
posix/file-system-type-unmasked statement-dropped src/os_posix.cpp
    kind_by_file_system: const auto type = static_cast<unsigned long>(where.f_type) `& 0xffffffffUL => `
posix/read-error-is-the-end wrong-result src/os_posix.cpp
    posix::read_header: if (read_now < 0) `return tarvek::unreadable => break`;
posix/read-continues-at-offset-0 argument src/os_posix.cpp
    posix::read_header: const ssize_t read_now = pread(fd, bytes.data() + got, tarvek::header_size - got, static_cast<off_t>( `got => 0` ))
posix/write-continues-at-offset-0 argument src/os_posix.cpp
    posix::write_at_start: const ssize_t written = pwrite(fd, bytes + went_out, count - went_out, static_cast<off_t>( `went_out => 0` ))
posix/close-failure-ignored check-dropped src/os_posix.cpp
    posix::close: return ::close(fd) == `0 => 0 || fd > 0`
posix/message-buffer-too-small constant src/os_posix.cpp
    say_buffer_size: constexpr size_t say_buffer_size = `131072 => 4096` + 256
posix/message-buffer-grown constant src/os_posix.cpp
    say_buffer_size: constexpr size_t say_buffer_size = `131072 + 256 => (131072 + 256) * 256`
posix/message-buffer-in-the-file initializer-added src/os_posix.cpp
    posix::say: static char say_buffer[say_buffer_size]`; => = {'\n'};`
posix/message-buffer-overrun bound src/os_posix.cpp
    posix::say: const size_t taken = left `< say_buffer_size - used ? left : say_buffer_size - used => `
posix/message-to-standard-error constant src/os_posix.cpp
    posix::say: static_cast<void>(write_all( `STDOUT_FILENO => STDERR_FILENO` , say_buffer, used))
posix/signals-unblocked constant src/os_posix.cpp
    main: static_cast<void>(sigprocmask( `SIG_BLOCK => SIG_UNBLOCK` , &fatal_to_a_write, nullptr))
posix/last-argument-taken argument src/os_posix.cpp
    main: return tarvek::fix_plot<posix>(argc < 2 ? nullptr : argv[`1 => argc - 1`])
posix/argument-count-unchecked check-dropped src/os_posix.cpp
    main: return tarvek::fix_plot<posix>( `argc < 2 ? nullptr : => ` argv[1])
posix/inherited-mask-replaced constant src/os_posix.cpp
    main: static_cast<void>(sigprocmask( `SIG_BLOCK => SIG_SETMASK` , &fatal_to_a_write, nullptr))
posix/lease-looked-at-without-following-links call src/os_posix.cpp
    is_regular_file: return `stat => lstat` (name, &status) == 0 && S_ISREG(status.st_mode)
posix/lease-waited-for-on-any-kind-of-file check-dropped src/os_posix.cpp
    posix::open_for_update: if (fd < 0 && errno == EWOULDBLOCK `&& is_regular_file(name) => ` )
win/open-shares-no-reading flag-dropped src/os_win.cpp
    windows::open_for_update: constexpr DWORD others_may = `FILE_SHARE_READ | => ` FILE_SHARE_WRITE
win/open-shares-no-writing flag-dropped src/os_win.cpp
    windows::open_for_update: constexpr DWORD others_may = FILE_SHARE_READ `| FILE_SHARE_WRITE => `
win/open-creates-a-missing-file constant src/os_win.cpp
    windows::open_for_update: const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, others_may, nullptr, `OPEN_EXISTING => OPEN_ALWAYS` , FILE_ATTRIBUTE_NORMAL, nullptr)
win/open-for-reading flag-dropped src/os_win.cpp
    windows::open_for_update: const HANDLE file = CreateFileW(name, GENERIC_READ `| GENERIC_WRITE => ` , others_may, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
win/read-only-file-opened-for-reading check-dropped src/os_win.cpp
    windows::open_for_update: if (device != INVALID_HANDLE_VALUE && `is_disk_file(device) => false` )
win/read-only-device-refused wrong-result src/os_win.cpp
    windows::open_for_update: return `device => INVALID_HANDLE_VALUE`
win/examine-takes-a-pipe-for-a-file comparison src/os_win.cpp
    windows::examine: if (type `!= FILE_TYPE_DISK => == FILE_TYPE_CHAR` )
win/short-plot-read wrong-result src/os_win.cpp
    windows::examine: return size.QuadPart < static_cast<LONGLONG>(tarvek::header_size) ? tarvek::plot_kind:: `too_short => disk_file` : tarvek::plot_kind::disk_file
win/read-error-is-the-end wrong-result src/os_win.cpp
    windows::read_header: return GetLastError() `== ERROR_HANDLE_EOF => != 0` ? static_cast<int>(got) : tarvek::unreadable
win/write-trusts-the-count wrong-result src/os_win.cpp
    windows::write_at_start: went_out += `written => count - went_out`
win/flush-unchecked check-dropped src/os_win.cpp
    windows::flush: return FlushFileBuffers(file) != `0 => 0 || file != nullptr`
win/close-failure-ignored check-dropped src/os_win.cpp
    windows::close: return CloseHandle(file) != `0 => 0 || file != nullptr`
win/line-feed-unexpanded statement-dropped src/os_win.cpp
    windows::say_in_one_call: `if (text[at] == '\n') bytes[used++] = '\r'; => `
win/name-in-the-ansi-code-page constant src/os_win.cpp
    windows::say_in_one_call: const int length = WideCharToMultiByte( `CP_UTF8 => CP_ACP` , 0, name, static_cast<int>(std::wcslen(name)), utf8, static_cast<int>(sizeof utf8), nullptr, nullptr)
win/name-buffer-too-small constant src/os_win.cpp
    windows::say_in_one_call: static char utf8[3 * `32768 => 32` ]
win/failed-conversion-unchecked check-dropped src/os_win.cpp
    windows::say_in_one_call: add(utf8, `length > 0 ? static_cast<std::size_t>(length) : 0 => static_cast<std::size_t>(length)` )
win/last-argument-taken argument src/os_win.cpp
    tarvek_start: const int status = tarvek::fix_plot<windows>(argc < 2 ? nullptr : argv[`1 => argc - 1`])
win/console-asked-of-the-input argument src/os_win.cpp
    windows::say: if (GetConsoleMode(`output => GetStdHandle(STD_INPUT_HANDLE)`, &mode) != 0)
win/name-refused-where-not-utf-16 flag-added src/os_win.cpp
    windows::say_in_one_call: const int length = WideCharToMultiByte(CP_UTF8, `0 => WC_ERR_INVALID_CHARS`, name, static_cast<int>(std::wcslen(name)), utf8, static_cast<int>(sizeof utf8), nullptr, nullptr)
win/unknown-type-taken-for-a-disk-file comparison src/os_win.cpp
    windows::is_disk_file: return GetFileType(file) `== => <=` FILE_TYPE_DISK
dos/read-only-attribute-is-archive constant src/os_dos.cpp
    read_only_attribute: constexpr unsigned short read_only_attribute = `0x01 => 0x20`
dos/attributes-failure-refuses condition src/os_dos.cpp
    dos::open_for_update: if ( `int21_on_name<get_attributes>(name, handle, attributes) && => !int21_on_name<get_attributes>(name, handle, attributes) ||` (attributes & read_only_attribute) != 0)
dos/open-for-reading constant src/os_dos.cpp
    dos_function::open_for_reading_and_writing: open_for_reading_and_writing = `0x3D02 => 0x3D00`
dos/plot-may-stay-on-handle-2 constant src/os_dos.cpp
    last_standard_handle: constexpr unsigned short last_standard_handle = `4 => 1`
dos/device-bit-changed constant src/os_dos.cpp
    is_a_device: constexpr unsigned short is_a_device = `0x80 => 0x40`
dos/device-information-failure-is-a-file wrong-result src/os_dos.cpp
    dos::examine: return tarvek::plot_kind:: `unexaminable => disk_file`
dos/device-verdict-inverted wrong-result src/os_dos.cpp
    dos::examine: return (information & is_a_device) != 0 ? tarvek::plot_kind:: `not_a_file : tarvek::plot_kind::disk_file => disk_file : tarvek::plot_kind::not_a_file`
dos/header-read-one-short constant src/os_dos.cpp
    dos::read_header: if (!int21_on_bytes<read_handle>(handle, tarvek:: `header_size => header_size - 1` , bytes.data(), got))
dos/read-back-without-rewind statement-dropped src/os_dos.cpp
    dos::read_back: return `rewind(handle) ? read_header(handle, bytes) : tarvek::unreadable => read_header(handle, bytes)`
dos/read-back-dropped statement-dropped src/os_dos.cpp
    dos::read_back: return `rewind(handle) ? read_header(handle, bytes) : tarvek::unreadable => handle != 0 ? tarvek::not_read_back : tarvek::not_read_back`
dos/read-back-rewind-unchecked check-dropped src/os_dos.cpp
    dos::read_back: return `rewind(handle) ? read_header(handle, bytes) : tarvek::unreadable => static_cast<void>(rewind(handle)), read_header(handle, bytes)`
dos/write-rewind-unchecked check-dropped src/os_dos.cpp
    dos::write_at_start: `if (!rewind(handle)) return 0 => static_cast<void>(rewind(handle))`
dos/close-failure-ignored check-dropped src/os_dos.cpp
    dos::close: return int21<close_handle>(handle `) => ) || handle != 0`
dos/status-not-passed statement-dropped src/os_dos.cpp
    dos_main: asm volatile("int $0x21" : : "a"(exit_with_status `| static_cast<unsigned short>(status) => ` ))
dos/8086-tested-by-bit-14 constant src/os_dos.cpp
    asm: "    pushfw\n" "    popw %ax\n" `"    test $0x80, %ah\n" => "    test $0x40, %ah\n"` "    jnz .Lbefore_386\n" "    or $0x70, %ah\n"
dos/tab-is-no-separator condition src/dos_tail.h
    first_argument: if (!quoted && (*tail == ' ' `|| *tail == '\t' => ` ))
dos/tail-read-past-its-carriage-return check-dropped src/dos_tail.h
    first_argument: tail < end && tail < psp.tail + tail_room `&& *tail != '\r' => `
dos/tail-read-past-its-room check-dropped src/dos_tail.h
    first_argument: tail < end && `tail < psp.tail + tail_room && => ` *tail != '\r'
"""


def read_table(text=TABLE):
    """(name, kind, file, point) of each slip, and what in text is no slip."""
    slips, faults = [], []
    lines = [line for line in text.split("\n") if line.strip()]
    for head, body in zip(lines[::2], lines[1::2] + [""] * (len(lines) % 2)):
        words, point = head.split(), read_point(body)
        if len(words) != 3 or not body.startswith("    ") or point is None:
            faults.append(f"not a slip: {head.strip()}")
            continue
        slips.append((*words, point))
    return slips, faults


def table_mutants(read, text=TABLE):
    """The table's slips as mutants of the files as read gives them, and a
    word on each slip that no longer finds its place once."""
    slips, faults = read_table(text)
    mutants, places = [], {}
    for name, kind, file, point in slips:
        if file not in places:
            places[file] = Places(read(file))
        found = places[file].find(point)
        if len(found) != 1:
            faults.append(f"{name}: finds {len(found)} places in {file}, not one: {point}")
            continue
        start, end, replacement = found[0]
        if read(file)[start:end] == replacement:
            faults.append(f"{name}: the edit changes nothing")
            continue
        mutants += mutants_at(file, places[file], [(kind, start, end, replacement, name)], True)
    names = [slip[0] for slip in slips]
    faults += [f"{name}: named twice" for name in sorted({n for n in names if names.count(n) > 1})]
    return mutants, faults
