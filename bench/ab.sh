#!/usr/bin/env bash
# Two builds of the program on the same work, for what a change buys: rounds
# of A then B, both pinned to the CPU that runs A's trial quickest just
# before the round, each writing a new file. Prints the medians and the
# median of the paired ratios B / A (below 1: B is quicker).
# Usage: bench/ab.sh BIN_A BIN_B ARGS...; EST_AB_ROUNDS (9), EST_AB_TRIAL
# (ARGS for the CPU trial; default ARGS), EST_BENCH_CPU.
set -u
cd "$(dirname "$0")/.." || exit 1
source bench/pairs.bash
[ $# -ge 3 ] || { echo "usage: bench/ab.sh BIN_A BIN_B ARGS..."; exit 2; }
a=$1 b=$2
shift 2
rounds=${EST_AB_ROUNDS:-9}
read -r -a trial <<< "${EST_AB_TRIAL:-$*}"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/est1040-ab-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$a" "$@" > "$tmp/a.out" && "$b" "$@" > "$tmp/b.out" || { echo "ab: a run failed"; exit 1; }
cmp -s "$tmp/a.out" "$tmp/b.out" || echo "ab: the two write other bytes"
a_ms=() b_ms=() ratios=()
for _ in $(seq "$rounds"); do
  read -r cpu _ < <(bp_cpu "$a" "${trial[@]}")
  x=$(bp_ms_to "$tmp/a.out" taskset -c "$cpu" "$a" "$@") || exit 1
  y=$(bp_ms_to "$tmp/b.out" taskset -c "$cpu" "$b" "$@") || exit 1
  a_ms+=("$x") b_ms+=("$y")
  ratios+=("$(awk -v x="$x" -v y="$y" 'BEGIN { printf "%.3f", y / (x > 0 ? x : 1) }')")
done
printf 'A %s ms, B %s ms (medians); B/A %s (median of %d pairs: %s)\n' "$(bp_median "${a_ms[@]}")" \
  "$(bp_median "${b_ms[@]}")" "$(bp_median "${ratios[@]}")" "$rounds" "${ratios[*]}"
