#!/usr/bin/env bash
# `est1040 estimate` on realistic clients (bench/make_clients.py: every input
# column, amounts at the thresholds, quoted identity texts with commas),
# each run paired with the read-and-write floor (the same input read, as
# many bytes written) in the same round. Every verdict is a ratio measured
# in the same round, never a rate: on a shared host a rate swings with the
# neighbours' load. Verdicts take medians:
#   one job (each round pinned with taskset to the CPU that runs a small
#   estimate quickest just before it, unless EST_BENCH_CPU names one): at
#   most 25 times its read-and-write floor;
#   memory flat: the peak at 1,000,000 rows within 2 MiB of that at 100,000;
#   every core (--jobs 0) on a large file: at least min(8, 0.6 x cores)
#   times the one-job rate, and within 3 times its read-and-write floor.
# Usage: bench/estimate_cli.sh [BUILD_DIR]; EST_BENCH_ROWS (1000000),
# EST_BENCH_BIG_ROWS (10000000), EST_BENCH_ROUNDS (5), EST_BENCH_CPU.
set -u
cd "$(dirname "$0")/.." || exit 1
source bench/pairs.bash
build=${1:-build-bench}
bin=$build/est1040
floor=$build/bench/read_write_floor
rows=${EST_BENCH_ROWS:-1000000}
big_rows=${EST_BENCH_BIG_ROWS:-10000000}
rounds=${EST_BENCH_ROUNDS:-5}
for f in "$bin" "$floor"; do [ -x "$f" ] || { echo "estimate_cli: $f not built"; exit 1; }; done
[ -x /usr/bin/time ] || { echo "estimate_cli: /usr/bin/time is needed for the memory figure"; exit 1; }
command -v taskset > /dev/null || { echo "estimate_cli: taskset is needed to pin runs"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/est1040-estimate-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
python3 bench/make_clients.py 100000 > "$tmp/small.csv"
python3 bench/make_clients.py "$rows" > "$tmp/main.csv"
out_bytes=$("$bin" estimate "$tmp/main.csv" | wc -c)
status=0

# Peak memory of one job, at two sizes.
peak() { /usr/bin/time -f '%M' -o "$tmp/rss" "$bin" estimate "$@" > /dev/null; tail -n 1 "$tmp/rss"; }
small_kib=$(peak "$tmp/small.csv")
main_kib=$(peak "$tmp/main.csv")

# One core: rounds of floor then estimate, both pinned to the same CPU.
cat "$tmp/main.csv" > /dev/null
est_ms=() ratios=() cpus=() trials=()
for _ in $(seq "$rounds"); do
  read -r cpu trial < <(bp_cpu "$bin" estimate "$tmp/small.csv")
  pin=(taskset -c "$cpu")
  cpus+=("$cpu") trials+=("$trial")
  f=$(bp_ms "${pin[@]}" "$floor" "$tmp/main.csv" "$out_bytes") || { echo "estimate_cli: floor failed"; exit 1; }
  e=$(bp_ms "${pin[@]}" "$bin" estimate "$tmp/main.csv") || { echo "estimate_cli: run failed"; exit 1; }
  est_ms+=("$e")
  ratios+=("$(awk -v e="$e" -v f="$f" 'BEGIN { printf "%.2f", e / (f > 0 ? f : 1) }')")
done
ms=$(bp_median "${est_ms[@]}")
rate=$(awk -v r="$rows" -v ms="$ms" 'BEGIN { printf "%d", r * 1000 / (ms > 0 ? ms : 1) }')
ratio=$(bp_median "${ratios[@]}")
printf 'one job (CPUs %s): %d rows (%d bytes a row), median %s ms: %d rows a second\n' \
  "${cpus[*]}" "$rows" "$(( $(stat -c %s "$tmp/main.csv") / rows ))" "$ms" "$rate"
printf '  %s times its read-and-write floor (median of %d paired rounds: %s)\n' \
  "$ratio" "$rounds" "${ratios[*]}"
printf '  trials (100000 rows) on those CPUs just before each round: %s ms\n' "${trials[*]}"
if awk -v r="$ratio" 'BEGIN { exit !(r <= 25) }'; then
  echo "  speed: PASS (goal within 25 times the read-and-write floor)"
else
  echo "  speed: FAIL (goal within 25 times the read-and-write floor)"
  status=1
fi
echo "peak memory: $small_kib KiB at 100000 rows, $main_kib KiB at $rows rows"
if [ "$main_kib" -le $(( small_kib + 2048 )) ]; then echo "  memory: PASS"; else
  echo "  memory: FAIL"; status=1; fi

# Every core, on a large file; the output must be that of one job.
"$bin" estimate --jobs 0 "$tmp/main.csv" | cmp -s - <("$bin" estimate "$tmp/main.csv") ||
  { echo "  FAIL: --jobs 0 writes other bytes than one job"; status=1; }
cores=$(nproc)
python3 bench/make_clients.py "$big_rows" > "$tmp/big.csv"
big_bytes=$("$bin" estimate --jobs 0 "$tmp/big.csv" | wc -c)
all_ms=() all_ratios=() all_floor_ms=()
for _ in $(seq "$rounds"); do
  f=$(bp_ms "$floor" "$tmp/big.csv" "$big_bytes") || exit 1
  e=$(bp_ms "$bin" estimate --jobs 0 "$tmp/big.csv") || exit 1
  all_ms+=("$e") all_floor_ms+=("$f")
  all_ratios+=("$(awk -v e="$e" -v f="$f" 'BEGIN { printf "%.2f", e / (f > 0 ? f : 1) }')")
done
all_kib=$(peak --jobs 0 "$tmp/big.csv")
ms=$(bp_median "${all_ms[@]}")
all_rate=$(awk -v r="$big_rows" -v ms="$ms" 'BEGIN { printf "%d", r * 1000 / (ms > 0 ? ms : 1) }')
speedup=$(awk -v a="$all_rate" -v o="$rate" 'BEGIN { printf "%.1f", a / (o > 0 ? o : 1) }')
printf 'every core (%d, --jobs 0): %d rows, median %s ms: %d rows a second, %s times one job\n' \
  "$cores" "$big_rows" "$ms" "$all_rate" "$speedup"
all_ratio=$(bp_median "${all_ratios[@]}")
printf '  %s times its read-and-write floor (%s); peak memory %s KiB\n' \
  "$all_ratio" "${all_ratios[*]}" "$all_kib"
if awk -v r="$all_ratio" 'BEGIN { exit !(r <= 3) }'; then
  echo "  floor: PASS (goal within 3 times the read-and-write floor)"
else
  echo "  floor: FAIL (goal within 3 times the read-and-write floor)"
  status=1
fi
goal=$(awk -v c="$cores" 'BEGIN { g = 0.6 * c; if (g > 8) g = 8; printf "%.1f", g }')
# No run is quicker than its floor: the most times one job that every core
# could reach here, for reading the verdict below.
most=$(awk -v f="$(bp_median "${all_floor_ms[@]}")" -v b="$big_rows" -v o="$rate" \
  'BEGIN { printf "%.1f", (f > 0 ? b * 1000 / f : 0) / (o > 0 ? o : 1) }')
echo "  the floor's own rate is $most times one job's"
if awk -v s="$speedup" -v g="$goal" 'BEGIN { exit !(s >= g) }'; then
  echo "  every core: PASS (goal $goal times one job: min(8, 0.6 x $cores cores))"
else
  echo "  every core: FAIL (goal $goal times one job: min(8, 0.6 x $cores cores); the machine may be busy: see its load)"
  status=1
fi
exit $status
