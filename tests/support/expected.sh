# shellcheck shell=bash disable=SC2034 # the runners that source it use them
# What the shell runners expect of the program: expected.def's texts as
# variables and its messages as functions of the plot's name, each a
# printf %b string with \n for the line end.
expected_text() {
    local line pattern='^(BYTES|MESSAGE)\(([a-z_0-9]+), "([^"]*)"(, "([^"]*)")?\)$'
    while IFS= read -r line; do
        [[ $line =~ $pattern ]] || continue
        if [ "${BASH_REMATCH[1]}" = BYTES ]; then
            printf -v "${BASH_REMATCH[2]}" '%s' "${BASH_REMATCH[3]}"
        else
            printf -v "before_${BASH_REMATCH[2]}" '%s' "${BASH_REMATCH[3]}"
            printf -v "after_${BASH_REMATCH[2]}" '%s' "${BASH_REMATCH[5]}"
            # shellcheck disable=SC2016 # expanded when the function runs
            eval "${BASH_REMATCH[2]}() { expected_message ${BASH_REMATCH[2]} \"\$1\"; }"
        fi
    done <"$(dirname "${BASH_SOURCE[0]}")/expected.def"
}
# expected_message NAME PLOT: the message NAME about PLOT.
expected_message() {
    local before="before_$1" after="after_$1"
    printf '%s' "${!before}$2${!after}"
}
expected_text
