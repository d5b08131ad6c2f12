#!/usr/bin/env bash
# `est1040 estimate --sweep`: a thousand points for each of a thousand
# households, each run paired in the same round with the plain estimate of
# the same rows written out by hand (the batch's usual speed is the
# floor), both pinned with taskset to the CPU that runs a small sweep
# quickest just before the round (unless EST_BENCH_CPU names one).
# Verdicts take medians:
#   speed: the sweep within 1.25 times the plain estimate of its rows;
#   memory flat: the peak of a sweep of 10,000 households within 2 MiB of
#   that of 100, and a sweep of 100,000 points within 2 MiB of one of 10,000
#   (one job, and every core: both sizes fill the threads' ring of pieces,
#   which holds the same whatever the input);
#   every core (--jobs 0, unpinned): a sweep of 10 M points at least 4 times
#   one job in the same round;
#   --jobs 0 writes the bytes of one job.
# With --marginal (two estimates a point) the ratios are reported alone, and
# so is --marginal on the rows written out with --jobs 0 against one job.
# Usage: bench/estimate_sweep.sh [BUILD_DIR]; EST_BENCH_ROUNDS (5), EST_BENCH_CPU.
set -u
cd "$(dirname "$0")/.." || exit 1
source bench/pairs.bash
build=${1:-build-bench}
bin=$build/est1040
rounds=${EST_BENCH_ROUNDS:-5}
[ -x "$bin" ] || { echo "estimate_sweep: $bin not built"; exit 1; }
[ -x /usr/bin/time ] || { echo "estimate_sweep: /usr/bin/time is needed for the memory figure"; exit 1; }
command -v taskset > /dev/null || { echo "estimate_sweep: taskset is needed to pin runs"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/est1040-sweep-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
status=0

# Households from a fixed seed: filing status, children for the credit and
# their extras, a spouse's wages, business income, interest, care.
households() {
  awk -v n="$1" 'BEGIN {
    srand(1993)
    print "CaseId,FilingStatus,EicChildren,ChildBorn1993,ChildHealthInsurance,W2Wages2," \
          "W2Owner2,BusinessIncome,GainInterestDividends,DependentCarePaid,CareDependents," \
          "MortgageInterest"
    for (i = 0; i < n; ++i)
      printf "h%d,%s,%d,%s,%d,%d,S,%d,%d,%d,%d,%d\n", i, substr("SMPHQ", int(rand() * 5) + 1, 1),
        int(rand() * 3), rand() < 0.3 ? "Y" : "N", rand() < 0.3 ? int(rand() * 900) : 0,
        rand() < 0.4 ? int(rand() * 30000) : 0, rand() < 0.2 ? int(rand() * 20000) - 2000 : 0,
        rand() < 0.3 ? int(rand() * 3000) : 0, rand() < 0.3 ? int(rand() * 5000) : 0,
        int(rand() * 3), rand() < 0.2 ? int(rand() * 9000) : 0
  }'
}
households 1000 > "$tmp/main.csv"
households 100 > "$tmp/small.csv"
households 10000 > "$tmp/large.csv"
households 10 > "$tmp/few.csv"
sweep=(--sweep W2Wages1=0:99900:100)
# The same rows written out by hand: each household once for each point.
awk -F, 'NR == 1 { print $0 ",W2Wages1"; next }
         { for (v = 0; v <= 99900; v += 100) print $0 "," v }' "$tmp/main.csv" > "$tmp/hand.csv"
rows=$(( $(wc -l < "$tmp/hand.csv") - 1 ))

# One core: rounds of the plain estimate of the hand rows, then the sweep.
ratios=() marginal_ratios=() sweep_ms=() cpus=() trials=()
for _ in $(seq "$rounds"); do
  read -r cpu trial < <(bp_cpu "$bin" estimate "${sweep[@]}" "$tmp/small.csv")
  pin=(taskset -c "$cpu")
  cpus+=("$cpu") trials+=("$trial")
  f=$(bp_ms "${pin[@]}" "$bin" estimate "$tmp/hand.csv") || { echo "estimate_sweep: plain run failed"; exit 1; }
  s=$(bp_ms "${pin[@]}" "$bin" estimate "${sweep[@]}" "$tmp/main.csv") ||
    { echo "estimate_sweep: sweep failed"; exit 1; }
  m=$(bp_ms "${pin[@]}" "$bin" estimate "${sweep[@]}" --marginal W2Wages1 "$tmp/main.csv") ||
    { echo "estimate_sweep: sweep with marginal rates failed"; exit 1; }
  sweep_ms+=("$s")
  ratios+=("$(awk -v s="$s" -v f="$f" 'BEGIN { printf "%.2f", s / (f > 0 ? f : 1) }')")
  marginal_ratios+=("$(awk -v s="$m" -v f="$f" 'BEGIN { printf "%.2f", s / (f > 0 ? f : 1) }')")
done
ms=$(bp_median "${sweep_ms[@]}")
ratio=$(bp_median "${ratios[@]}")
printf 'one core (CPUs %s): 1000 points for 1000 households, %d rows, median %s ms: %d rows a second\n' \
  "${cpus[*]}" "$rows" "$ms" "$(awk -v r="$rows" -v ms="$ms" 'BEGIN { printf "%d", r * 1000 / (ms > 0 ? ms : 1) }')"
printf '  %s times the plain estimate of the same rows (median of %d paired rounds: %s)\n' \
  "$ratio" "$rounds" "${ratios[*]}"
printf '  with --marginal: %s times (%s)\n' "$(bp_median "${marginal_ratios[@]}")" "${marginal_ratios[*]}"
printf '  trials (100 households) on those CPUs just before each round: %s ms\n' "${trials[*]}"
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.25) }'; then
  echo "  speed: PASS (goal within 1.25 times the plain estimate)"
else
  echo "  speed: FAIL (goal within 1.25 times the plain estimate)"
  status=1
fi

# Peak memory, by the number of households and by the number of points.
peak() { /usr/bin/time -f '%M' -o "$tmp/rss" "$bin" estimate "$@" > /dev/null; tail -n 1 "$tmp/rss"; }
for jobs in 1 0; do
  small_kib=$(peak --jobs "$jobs" "${sweep[@]}" --marginal W2Wages1 "$tmp/small.csv")
  large_kib=$(peak --jobs "$jobs" "${sweep[@]}" --marginal W2Wages1 "$tmp/large.csv")
  points_kib=$(peak --jobs "$jobs" --sweep W2Wages1=0:99999:1 --marginal W2Wages1 "$tmp/few.csv")
  few_kib=$(peak --jobs "$jobs" --sweep W2Wages1=0:99999:10 --marginal W2Wages1 "$tmp/few.csv")
  echo "peak memory, --jobs $jobs: $small_kib KiB for 100 households, $large_kib KiB for 10000;" \
    "$few_kib KiB for 10000 points, $points_kib KiB for 100000"
  if [ "$large_kib" -le $(( small_kib + 2048 )) ] && [ "$points_kib" -le $(( few_kib + 2048 )) ]; then
    echo "  memory: PASS"
  else
    echo "  memory: FAIL"
    status=1
  fi
done

# Every core against one job, in the same round: 10 M points of a sweep, and
# --marginal on the million rows written out.
cores=$(nproc)
sweep_ratios=() marginal_jobs_ratios=() rows_ratios=()
for _ in $(seq "$rounds"); do
  o=$(bp_ms "$bin" estimate "${sweep[@]}" "$tmp/large.csv") || exit 1
  a=$(bp_ms "$bin" estimate --jobs 0 "${sweep[@]}" "$tmp/large.csv") || exit 1
  mo=$(bp_ms "$bin" estimate "${sweep[@]}" --marginal W2Wages1 "$tmp/main.csv") || exit 1
  ma=$(bp_ms "$bin" estimate --jobs 0 "${sweep[@]}" --marginal W2Wages1 "$tmp/main.csv") || exit 1
  ro=$(bp_ms "$bin" estimate --marginal W2Wages1 "$tmp/hand.csv") || exit 1
  ra=$(bp_ms "$bin" estimate --jobs 0 --marginal W2Wages1 "$tmp/hand.csv") || exit 1
  sweep_ratios+=("$(awk -v o="$o" -v a="$a" 'BEGIN { printf "%.2f", o / (a > 0 ? a : 1) }')")
  marginal_jobs_ratios+=("$(awk -v o="$mo" -v a="$ma" 'BEGIN { printf "%.2f", o / (a > 0 ? a : 1) }')")
  rows_ratios+=("$(awk -v o="$ro" -v a="$ra" 'BEGIN { printf "%.2f", o / (a > 0 ? a : 1) }')")
done
sweep_speedup=$(bp_median "${sweep_ratios[@]}")
printf 'every core (%d, --jobs 0): the sweep of 10000 households %s times one job (%s)\n' \
  "$cores" "$sweep_speedup" "${sweep_ratios[*]}"
printf '  with --marginal (1000 households): %s times (%s)\n' \
  "$(bp_median "${marginal_jobs_ratios[@]}")" "${marginal_jobs_ratios[*]}"
printf '  --marginal on the %d rows written out: %s times (%s)\n' \
  "$rows" "$(bp_median "${rows_ratios[@]}")" "${rows_ratios[*]}"
if awk -v s="$sweep_speedup" 'BEGIN { exit !(s >= 4) }'; then
  echo "  every core: PASS (goal 4 times one job)"
else
  echo "  every core: FAIL (goal 4 times one job; the machine may be busy: see its load)"
  status=1
fi

"$bin" estimate --jobs 0 "${sweep[@]}" --marginal W2Wages1 "$tmp/main.csv" |
  cmp -s - <("$bin" estimate "${sweep[@]}" --marginal W2Wages1 "$tmp/main.csv") ||
  { echo "  FAIL: --jobs 0 writes other bytes than one job"; status=1; }
exit $status
