#!/usr/bin/env bash
# Typing one digit into an amount field writes at most 64 bytes to the
# terminal; the whole repaint of the main form is measured beside it.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.."
. bench/terminal_lib.bash
prog=$build/est1040
tl_require "$prog"
trap tl_stop EXIT

tl_start "$prog"
tl_main_form

# The first W-2 wages (row 2, column 24 on): Enter moves on field by field.
at_wages() {
  local pos
  pos=$(tl_tmux display -p -t t '#{cursor_y} #{cursor_x}')
  set -- $pos
  [ "$1" -eq 1 ] && [ "$2" -ge 23 ] && [ "$2" -le 33 ]
}
for i in $(seq 12); do
  at_wages && break
  tl_key Enter
done
at_wages || tl_fail "never reached the first wages field; cursor at $(tl_tmux display -p -t t '#{cursor_y},#{cursor_x}')"

log=$TL_DIR/bytes
count_bytes() {
  # pipe-pane copies beside tmux: wait until the log stops growing.
  local last=-1 now quiet=0 i
  for i in $(seq 100); do
    now=$(stat -c %s "$log" 2>/dev/null || echo 0)
    if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
    last=$now
    [ $quiet -ge 5 ] && break
    sleep 0.02
  done
  echo "$last"
}

tl_tmux pipe-pane -t t -o "cat >> '$log'"
start=$(count_bytes)
tl_key 1
digit=$(( $(count_bytes) - start ))

# A full repaint: resuming after a stop redraws every cell.
start=$(count_bytes)
kill -CONT "$TL_PID"
tl_settle
repaint=$(( $(count_bytes) - start ))

awk -v d="$digit" -v r="$repaint" 'BEGIN {
  printf "one digit: %d bytes (limit 64): %s\n", d, (d <= 64 && d > 0 ? "PASS" : "FAIL")
  printf "whole repaint of the main form: %d bytes; repaint / digit = %.1f\n", r, (d > 0 ? r / d : 0)
  exit (d <= 64 && d > 0 ? 0 : 1)
}'
