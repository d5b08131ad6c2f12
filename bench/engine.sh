#!/usr/bin/env bash
# The estimate pass alone (the estimate_bench program), one core: rounds of
# one repetition each, every round pinned with taskset to the CPU that runs
# the program's own short trial quickest just before it (unless
# EST_BENCH_CPU names one). It reports the median rate and gives no verdict:
# a rate on a shared host swings with the neighbours' load, and the engine's
# share of a batch is judged within the batch's own ratio to its floor
# (bench/estimate_cli.sh). Usage: bench/engine.sh [BUILD_DIR];
# EST_BENCH_ROUNDS (5).
set -u
cd "$(dirname "$0")/.." || exit 1
source bench/pairs.bash
build=${1:-build-bench}
bin=$build/bench/estimate_bench
rounds=${EST_BENCH_ROUNDS:-5}
[ -x "$bin" ] || { echo "engine: $bin not built"; exit 1; }
command -v taskset > /dev/null || { echo "engine: taskset is needed to pin runs"; exit 1; }
rates=() cpus=() trials=()
for _ in $(seq "$rounds"); do
  read -r cpu trial < <(bp_cpu "$bin" --trial)
  cpus+=("$cpu") trials+=("$trial")
  # The program's own verdict on one repetition is not the one that counts.
  rate=$(taskset -c "$cpu" "$bin" --benchmark_repetitions=1 2> /dev/null |
    sed -n 's/^engine: \([0-9.]*\) million.*/\1/p')
  [ -n "$rate" ] || { echo "engine: the benchmark printed no rate"; exit 1; }
  rates+=("$rate")
done
median=$(bp_median "${rates[@]}")
printf 'engine: %s million estimates a second, the median of %d rounds (%s) on CPUs %s\n' \
  "$median" "$rounds" "${rates[*]}" "${cpus[*]}"
printf '  trials on those CPUs just before each round: %s ms\n' "${trials[*]}"
