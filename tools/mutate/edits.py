"""The slips tools/mutate/mutate.py tries, one at a time.

Each edit replaces one text, which must occur exactly once in its file, by
another: the kind of slip a developer makes in a hurry.  An edit that cannot
change what the program does is kept, with the reason it cannot, in
`equivalent`: the run checks that it survives.
"""
import dataclasses

FILE_OF_LAYER = {
    "core": "src/tarvek.h",
    "posix": "src/os_posix.cpp",
    "win": "src/os_win.cpp",
    "dos": "src/os_dos.cpp",
}


@dataclasses.dataclass(frozen=True)
class Edit:
    layer: str
    name: str
    kind: str
    find: str
    replace: str
    equivalent: str = ""
    file: str = ""

    def __post_init__(self):
        if not self.file:
            object.__setattr__(self, "file", FILE_OF_LAYER[self.layer])
        object.__setattr__(self, "name", f"{self.layer}/{self.name}")


def layer_of(edit):
    return edit.layer


EDITS = [
    # The Windows layer.
    Edit("win", "open-shares-no-reading", "flag dropped",
         "others_may = FILE_SHARE_READ | FILE_SHARE_WRITE;", "others_may = FILE_SHARE_WRITE;"),
    Edit("win", "open-shares-no-writing", "flag dropped",
         "others_may = FILE_SHARE_READ | FILE_SHARE_WRITE;", "others_may = FILE_SHARE_READ;"),
    Edit("win", "read-only-file-opened-for-reading", "check dropped",
         "if (device != INVALID_HANDLE_VALUE && is_disk_file(device)) {",
         "if (device != INVALID_HANDLE_VALUE && false) {"),
    Edit("win", "examine-takes-a-pipe-for-a-file", "comparison",
         "if (type != FILE_TYPE_DISK)", "if (type == FILE_TYPE_CHAR)"),
    Edit("win", "wildcards-expanded", "constant", "int _dowildcard = 0;", "int _dowildcard = -1;"),
    # The POSIX layer.
    Edit("posix", "open-without-noctty", "flag dropped",
         "O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC", "O_RDWR | O_NONBLOCK | O_CLOEXEC"),
    Edit("posix", "open-without-nonblock", "flag dropped",
         "O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC", "O_RDWR | O_NOCTTY | O_CLOEXEC"),
    Edit("posix", "open-without-cloexec", "flag dropped",
         "O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC", "O_RDWR | O_NOCTTY | O_NONBLOCK"),
    Edit("posix", "plot-may-stay-on-descriptor-2", "comparison",
         "fd > STDERR_FILENO)", "fd >= STDERR_FILENO)"),
    Edit("posix", "plot-moved-only-to-2", "constant",
         "F_DUPFD_CLOEXEC, STDERR_FILENO + 1)", "F_DUPFD_CLOEXEC, STDERR_FILENO)"),
    Edit("posix", "plot-moved-without-cloexec", "flag dropped",
         "F_DUPFD_CLOEXEC, STDERR_FILENO + 1)", "F_DUPFD, STDERR_FILENO + 1)"),
    Edit("posix", "read-not-retried-after-eintr", "check dropped",
         "if (read_now < 0 && errno == EINTR)\n                continue;\n", ""),
    Edit("posix", "read-loops-on-nothing", "check dropped",
         "if (read_now == 0)\n                break;\n", ""),
    Edit("posix", "read-short-not-continued", "loop dropped",
         "got += static_cast<std::size_t>(read_now);", "got += static_cast<std::size_t>(read_now);\n            break;"),
    Edit("posix", "read-continues-at-offset-0", "argument",
         "tarvek::header_size - got,\n                                           static_cast<off_t>(got));",
         "tarvek::header_size - got,\n                                           static_cast<off_t>(0));"),
    Edit("posix", "write-not-retried-after-eintr", "check dropped",
         "if (written < 0 && errno == EINTR)\n                continue;\n            if (written <= 0)\n                break;",
         "if (written <= 0)\n                break;"),
    Edit("posix", "write-loops-on-nothing", "comparison",
         "if (written <= 0)\n                break;", "if (written < 0)\n                break;"),
    Edit("posix", "write-short-not-continued", "loop dropped",
         "went_out += static_cast<std::size_t>(written);\n        }\n        return went_out;",
         "went_out += static_cast<std::size_t>(written);\n            break;\n        }\n        return went_out;"),
    Edit("posix", "message-not-retried-after-eintr", "check dropped",
         "if (written < 0 && errno == EINTR)\n            continue;\n        if (written <= 0)\n            return false;",
         "if (written <= 0)\n            return false;"),
    Edit("posix", "message-loops-on-nothing", "comparison",
         "if (written <= 0)\n            return false;", "if (written < 0)\n            return false;"),
    Edit("posix", "message-short-restarts", "statement dropped", "        bytes += written;\n", ""),

    # The core: what is decided, for every system.
    Edit("core", "header-check-skips-first-byte", "bound",
         "for (size_t at = 0; at < header_size; ++at)", "for (size_t at = 1; at < header_size; ++at)"),
    Edit("core", "header-check-skips-last-byte", "bound",
         "at < header_size; ++at)", "at < header_size - 1; ++at)"),
]
