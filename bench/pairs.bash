# Shared by the batch benchmarks (sourced, not run): timed runs paired with
# their floor, and medians.
#   bp_ms CMD...          runs CMD (its output to /dev/null), prints its wall time in ms
#   bp_ms_to FILE CMD...  the same with the output written to FILE (made anew)
#   bp_median N...        the median of the numbers given
#   bp_cpu CMD...         the CPU to pin single-core runs to and its trial's ms ("-"
#                         without one): EST_BENCH_CPU, or the CPU that runs CMD (a short
#                         trial of the work timed) quickest just now; the scripts ask
#                         again before each round and print the trials, which show
#                         how busy the host was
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
  if [ -n "${EST_BENCH_CPU:-}" ]; then
    echo "$EST_BENCH_CPU -"
    return
  fi
  # The CPU that runs the given command fastest just now: on a shared
  # machine a CPU whose core another guest keeps busy runs at half speed or
  # less, and pinned there a run would time that guest, not the program.
  # Which cores are busy changes from one minute to the next, so a choice
  # holds for one round only. Each CPU counts by the slower of two tries:
  # one that is quick only now and then would win by a lucky try.
  local cpu best=0 best_ms="" ms slower
  for cpu in $(seq 0 $(( $(nproc) - 1 ))); do
    slower=""
    for _ in 1 2; do
      ms=$(bp_ms taskset -c "$cpu" "$@") || { slower=""; break; }
      if [ -z "$slower" ] || [ "$ms" -gt "$slower" ]; then slower=$ms; fi
    done
    [ -n "$slower" ] || continue
    if [ -z "$best_ms" ] || [ "$slower" -lt "$best_ms" ]; then best=$cpu best_ms=$slower; fi
  done
  echo "$best ${best_ms:--}"
}
