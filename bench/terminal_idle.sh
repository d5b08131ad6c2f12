#!/usr/bin/env bash
# The program waiting at a field of the main form uses less than 0.1% of a
# core over 10 seconds (CPU time from /proc/PID/schedstat, or utime+stime).
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.." || exit 1
. bench/terminal_lib.bash
prog=$build/est1040
tl_require "$prog"
trap tl_stop EXIT

tl_start "$prog"
tl_main_form

cpu_ns() {
  if [ -r "/proc/$TL_PID/schedstat" ]; then
    awk '{print $1}' "/proc/$TL_PID/schedstat"
  else
    local hz
    hz=$(getconf CLK_TCK)
    awk -v hz="$hz" '{print ($14 + $15) * 1000000000 / hz}' "/proc/$TL_PID/stat"
  fi
}

seconds=10
before=$(cpu_ns)
sleep $seconds
after=$(cpu_ns)
[ -d "/proc/$TL_PID" ] || tl_fail "the program ended while waiting"
used=$((after - before))
awk -v ns="$used" -v s="$seconds" 'BEGIN {
  pct = ns / (s * 1e9) * 100
  printf "idle at a field: %.3f ms of CPU in %d s = %.4f%% of a core (limit 0.1%%): %s\n",
         ns / 1e6, s, pct, (pct < 0.1 ? "PASS" : "FAIL")
  exit (pct < 0.1 ? 0 : 1)
}'
