#!/usr/bin/env bash
# `est1040 print` on realistic clients (bench/make_clients.py), one core
# (each run pinned to the CPU that prints a thousand of them quickest):
# the rate in pages a second is reported, and memory must stay flat: the
# peak at EST_BENCH_PRINT_ROWS rows (200000) within 2 MiB of that at a
# tenth of them. Usage: bench/print_clients.sh [BUILD_DIR].
set -u
cd "$(dirname "$0")/.." || exit 1
source bench/pairs.bash
build=${1:-build-bench}
bin=$build/est1040
rows=${EST_BENCH_PRINT_ROWS:-200000}
[ -x "$bin" ] || { echo "print_clients: $bin not built"; exit 1; }
[ -x /usr/bin/time ] || { echo "print_clients: /usr/bin/time is needed for the memory figure"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/est1040-print-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
printf 'Prepared by A. Preparer\r\nCall us\r\nThank you\r\n' > "$tmp/custom.msg"
python3 bench/make_clients.py $(( rows / 10 )) > "$tmp/small.csv"
python3 bench/make_clients.py 1000 > "$tmp/trial.csv"
python3 bench/make_clients.py "$rows" > "$tmp/main.csv"

peak() {
  /usr/bin/time -f '%M' -o "$tmp/rss" "$bin" print --message "$tmp/custom.msg" "$1" > /dev/null \
    || { echo "print_clients: the print failed"; exit 1; }
  tail -n 1 "$tmp/rss"
}
small_kib=$(peak "$tmp/small.csv")
main_kib=$(peak "$tmp/main.csv")
ms=()
for _ in 1 2 3; do
  pin=()
  if command -v taskset > /dev/null; then
    read -r cpu _ < <(bp_cpu "$bin" print --message "$tmp/custom.msg" "$tmp/trial.csv")
    pin=(taskset -c "$cpu")
  fi
  ms+=("$(bp_ms "${pin[@]}" "$bin" print --message "$tmp/custom.msg" "$tmp/main.csv")")
done
median=$(bp_median "${ms[@]}")
printf 'print: %d clients, median of 3 runs %s ms: %d pages a second\n' "$rows" "$median" \
  "$(awk -v r="$rows" -v ms="$median" 'BEGIN { printf "%d", r * 1000 / (ms > 0 ? ms : 1) }')"
echo "peak memory: $small_kib KiB at $(( rows / 10 )) clients, $main_kib KiB at $rows"
if [ "$main_kib" -le $(( small_kib + 2048 )) ]; then echo "  memory: PASS"; exit 0; fi
echo "  memory: FAIL"
exit 1
