# shellcheck shell=bash
# need_tool NAME: for a shell runner, the one way to skip without a tool
# (tools.def lists them): unless NAME is on PATH, says what is skipped and
# where the tool comes from, and exits 77.
need_tool() {
    command -v "$1" >/dev/null && return 0
    local entry
    entry=$(grep -F "TOOL(\"$1\"," "$(dirname "${BASH_SOURCE[0]}")/tools.def")
    printf '%s\n' "$entry" |
        sed -E 's/^TOOL\("([^"]+)", "([^"]+)", "([^"]+)"\)$/\1 is not installed (Debian: \2): \3 will be skipped/'
    exit 77
}
