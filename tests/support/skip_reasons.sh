#!/bin/sh
# After CTest's run (CTEST_CUSTOM_POST_TEST, which tests/support/
# skip_reasons.cmake sets): why each test it lists as not run was
# skipped, which CTest itself never shows, read from the run's log in
# BUILD: GoogleTest's reason under its "Skipped" line, a script's
# "skipped: " line.  No line of it begins as a skip's own line does, so a
# reader of the run's output (.ci/no-skipped-tests) counts no skip twice.
# It always succeeds: a reason it cannot find changes no run's outcome.
#   skip_reasons.sh BUILD
log=$1/Testing/Temporary/LastTest.log.tmp
[ -f "$log" ] || exit 0
awk '/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; reason = 0; next }
     /: Skipped$/ { reason = 1; next }
     reason && /^\[  SKIPPED \]/ { reason = 0; next }
     reason && NF { said[++count] = name ": " $0; next }
     /^skipped: / { sub(/^skipped: /, ""); said[++count] = name ": " $0 }
     END { if (count) print "Why they did not run:"; for (i = 1; i <= count; i++) print "    " said[i] }' "$log"
exit 0
