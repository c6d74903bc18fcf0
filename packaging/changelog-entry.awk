# Prints the bullets of CHANGELOG.md's entry for version v as the body of
# a Debian changelog entry, wrapped to 78 columns, for debian/changelog (the
# changelogs_in_step test holds the two to it):
#   awk -v v=VERSION -f packaging/changelog-entry.awk CHANGELOG.md
function flush(   n, words, i, line) {
    if (item == "")
        return
    n = split(item, words, /[ \t]+/)
    line = "  *"
    for (i = 1; i <= n; i++) {
        if (length(line) + 1 + length(words[i]) > 78) {
            print line
            line = "   "
        }
        line = line " " words[i]
    }
    print line
    item = ""
}
/^## / { flush(); on = ($2 == v); next }
on && /^- / { flush(); item = substr($0, 3); next }
on && /^  +[^ ]/ { sub(/^ +/, ""); item = item " " $0; next }
END { flush() }
