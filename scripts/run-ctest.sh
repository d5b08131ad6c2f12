#!/usr/bin/env bash
# Runs a ctest preset for make test and make asan. On a terminal wide enough
# for its longest line, --progress shows the run on one line that it
# rewrites, so that what stays on the screen is the failures, in full, and
# the summary. A line longer than the terminal wraps, and each rewrite then
# leaves the wrapped rows behind; on a narrower terminal (or when the output
# is not a terminal) the run is ctest's plain lines instead.
# Usage: run-ctest.sh PRESET JOBS
set -u
preset=$1 jobs=$2
progress=()
if [ -t 1 ]; then
  cols=$(tput cols 2>/dev/null || echo 80)
  # "437/437 Test #437: NAME": the count three times, 10 more characters.
  longest=$(ctest --preset "$preset" -N 2>/dev/null | awk '
    /^ *Test +#[0-9]+: / { sub(/^ *Test +#[0-9]+: /, ""); if (length($0) > name) name = length($0) }
    /^Total Tests: / { count = length($3) }
    END { print 3 * count + 10 + name }')
  [ "$longest" -lt "$cols" ] && progress=(--progress)
fi
exec ctest --preset "$preset" "${progress[@]}" -j "$jobs"
