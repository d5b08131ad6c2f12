#!/usr/bin/env bash
# What the terminal is sent for the operator's commonest steps, in a fresh
# run of the program each time, the verdicts on the median of TB_RUNS runs:
#   typing one digit into an amount field: at most 64 bytes;
#   Enter on that amount, made 18000, which shows it again and recomputes
#   the estimate: at most 400 bytes.
# Each is printed with the screen cells it changed and the bytes a cell; the
# whole repaint of the main form is measured beside them.
set -u
build=${1:-build-bench}
runs=${TB_RUNS:-5}
cd "$(dirname "$0")/.." || exit 1
. bench/terminal_lib.bash
source bench/pairs.bash
prog=$build/est1040
tl_require "$prog"
trap tl_stop EXIT

# The first W-2 wages (row 2, column 24 on): Enter moves on field by field.
at_wages() {
  local y x
  read -r y x < <(tl_tmux display -p -t t '#{cursor_y} #{cursor_x}')
  [ "$y" -eq 1 ] && [ "$x" -ge 23 ] && [ "$x" -le 33 ]
}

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

capture() { tl_tmux capture-pane -p -e -t t > "$TL_DIR/$1"; }
changed_cells() { LC_ALL=C awk -f bench/changed_cells.awk "$TL_DIR/$1" "$TL_DIR/$2"; }

# One run: sets digit, enter, digitCells, enterCells and repaint.
measure() {
  local i start
  tl_start "$prog"
  tl_main_form
  for i in $(seq 12); do
    at_wages && break
    tl_key Enter
  done
  at_wages || tl_fail "never reached the first wages field; cursor at $(tl_tmux display -p -t t '#{cursor_y},#{cursor_x}')"

  log=$TL_DIR/bytes
  tl_tmux pipe-pane -t t -o "cat >> '$log'"
  capture before-digit
  start=$(count_bytes)
  tl_key 1
  digit=$(($(count_bytes) - start))
  capture after-digit

  # 18000 in all: wages that move most of the results, the credit and the
  # caution mark among them.
  for i in 8 0 0 0; do tl_key "$i"; done
  capture before-enter
  start=$(count_bytes)
  tl_key Enter
  enter=$(($(count_bytes) - start))
  capture after-enter

  # A full repaint: resuming after a stop redraws every cell.
  start=$(count_bytes)
  kill -CONT "$TL_PID"
  tl_settle
  repaint=$(($(count_bytes) - start))

  digitCells=$(changed_cells before-digit after-digit)
  enterCells=$(changed_cells before-enter after-enter)
  tl_stop
}

digits=() enters=() digitCellCounts=() enterCellCounts=() repaints=() perRun=()
for _ in $(seq "$runs"); do
  measure
  digits+=("$digit") enters+=("$enter") repaints+=("$repaint")
  digitCellCounts+=("$digitCells") enterCellCounts+=("$enterCells")
  perRun+=("$digit/$enter")
done

awk -v runs="$runs" -v d="$(bp_median "${digits[@]}")" -v dc="$(bp_median "${digitCellCounts[@]}")" \
  -v e="$(bp_median "${enters[@]}")" -v ec="$(bp_median "${enterCellCounts[@]}")" \
  -v r="$(bp_median "${repaints[@]}")" -v each="${perRun[*]}" 'BEGIN {
  okD = d > 0 && d <= 64
  okE = e > 0 && e <= 400
  printf "median of %d runs (digit/Enter bytes of each: %s)\n", runs, each
  printf "one digit: %d bytes for %d changed %s, %.1f bytes a cell (limit 64): %s\n",
         d, dc, (dc == 1 ? "cell" : "cells"), (dc > 0 ? d / dc : 0), (okD ? "PASS" : "FAIL")
  printf "Enter on the amount, with the recompute: %d bytes for %d changed %s, %.1f bytes a cell (limit 400): %s\n",
         e, ec, (ec == 1 ? "cell" : "cells"), (ec > 0 ? e / ec : 0), (okE ? "PASS" : "FAIL")
  printf "whole repaint of the main form: %d bytes; repaint / digit = %.1f\n", r, (d > 0 ? r / d : 0)
  exit (okD && okE ? 0 : 1)
}'
