#!/usr/bin/env bash
# `est1040 open --list` on a clients file that saves the same clients again
# and again (bench/make_clients.py's thousand rows, repeated
# EST_BENCH_LIST_REPEAT times, 200 by default): the list keeps one entry per
# client, so its peak memory must stay within 2 MiB of that of the thousand
# rows alone. Usage: bench/list_clients.sh [BUILD_DIR].
set -u
cd "$(dirname "$0")/.." || exit 1
build=${1:-build-bench}
bin=$build/est1040
repeat=${EST_BENCH_LIST_REPEAT:-200}
[ -x "$bin" ] || { echo "list_clients: $bin not built"; exit 1; }
[ -x /usr/bin/time ] || { echo "list_clients: /usr/bin/time is needed for the memory figure"; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/est1040-list-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
python3 bench/make_clients.py 1000 > "$tmp/small.csv"
{
  cat "$tmp/small.csv"
  for _ in $(seq 2 "$repeat"); do tail -n +2 "$tmp/small.csv"; done
} > "$tmp/main.csv"

peak() {
  /usr/bin/time -f '%M' -o "$tmp/rss" "$bin" open --list --file "$1" > "$tmp/list" \
    || { echo "list_clients: the list failed"; exit 1; }
  tail -n 1 "$tmp/rss"
}
small_kib=$(peak "$tmp/small.csv")
clients=$(wc -l < "$tmp/list")
main_kib=$(peak "$tmp/main.csv")
[ "$(wc -l < "$tmp/list")" -eq "$clients" ] || { echo "list_clients: other clients listed"; exit 1; }
echo "peak memory: $small_kib KiB at 1000 rows, $main_kib KiB at $(( repeat * 1000 )) rows" \
  "($clients clients)"
if [ "$main_kib" -le $(( small_kib + 2048 )) ]; then echo "  memory: PASS"; exit 0; fi
echo "  memory: FAIL"
exit 1
