# Shared by the batch benchmarks (sourced, not run): timed runs paired with
# their floor, and medians.
#   bp_ms CMD...          runs CMD (its output to /dev/null), prints its wall time in ms
#   bp_ms_to FILE CMD...  the same with the output written to FILE (made anew)
#   bp_median N...        the median of the numbers given
#   bp_cpu                the CPU to pin single-core runs to (EST_BENCH_CPU, or the last one)
set -u

bp_ms() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null || return 1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

bp_ms_to() {
  local out=$1 start end
  shift
  rm -f "$out"
  start=$(date +%s%N)
  "$@" > "$out" || return 1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

bp_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bp_cpu() {
  if [ -n "${EST_BENCH_CPU:-}" ]; then echo "$EST_BENCH_CPU"; else echo $(( $(nproc) - 1 )); fi
}
