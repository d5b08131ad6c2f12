#!/usr/bin/env bash
# Runs a ctest preset for make test, make asan and make portable. On a terminal the run is
# one status line, rewritten and cut to the terminal's width, so that what
# stays on the screen is every test that did not pass (failed, timed out,
# skipped), in full, and the summary. ctest's own --progress line is the
# test's whole name: longer than the terminal, it wraps, and each rewrite
# leaves the wrapped rows behind. Elsewhere (a log, CI) the run is ctest's
# plain lines.
# Usage: run-ctest.sh PRESET JOBS
set -u
preset=$1 jobs=$2
if [ ! -t 1 ]; then
  exec ctest --preset "$preset" -j "$jobs"
fi
cols=$(tput cols 2>/dev/null || echo 80)
el=$(tput el 2>/dev/null || printf '\033[K')
ctest --preset "$preset" -j "$jobs" | awk -v cols="$cols" -v el="$el" '
  # "  12/440 Test  #7: Name ......   Passed    0.01 sec": a passed test is
  # the status line; a test that started only says so there.
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && /   Passed  / || /^ *Start +[0-9]+: / {
    line = $0
    sub(/^ +/, "", line)
    gsub(/ \.+ +/, " ", line)
    gsub(/  +/, " ", line)
    printf "\r%s%s", substr(line, 1, cols - 1), el
    shown = 1
    fflush()
    next
  }
  {
    if (shown) printf "\r%s", el
    shown = 0
    print
    fflush()
  }
  END { if (shown) printf "\r%s", el }'
exit "${PIPESTATUS[0]}"
