#!/usr/bin/env bash
# The names commands on a names file of 1,000,000 records: the plain export,
# the names report and the labels (`est1040 names ...`), each against `cp` of
# the same file run just before it, both pinned to one core. The verdict
# takes the median of the paired ratios: each at most 3 times cp, peak memory
# under 16 MiB.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.."
bin="$build/est1040"
records=${NAMES_BENCH_RECORDS:-1000000}
rounds=${NAMES_BENCH_ROUNDS:-7}
[ -x "$bin" ] || { echo "names export: $bin not built"; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/est1040-names-bench-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# Records as the save writes them: texts at their form widths, CR LF.
python3 - "$dir/names.dat" "$records" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "w", newline="") as f:
    chunk = []
    for i in range(count):
        chunk.append('"%-25s","%-25s","%-25s","%-14s","%-11s",%d,%d,"%s"\r\n' % (
            "CLIENT %07d, JOHN" % i, "%d ELM ST" % (i % 9999), "SPRINGFIELD, IL 62701",
            "(217) 555-%04d" % (i % 10000), "%03d-%02d-%04d" % (i % 1000, i % 100, i % 10000),
            (i * 37) % 200000 - 20000, (i * 13) % 9000 - 4500, "02-14-1994"))
        if len(chunk) == 10000:
            f.write("".join(chunk))
            chunk = []
    f.write("".join(chunk))
PY
cat "$dir/names.dat" > /dev/null  # every run starts from a warm cache

# One core for both sides of a pair, when the machine lets us choose.
pin=""
if command -v taskset > /dev/null; then
  core=$(taskset -pc $$ 2> /dev/null | sed 's/.*: *//; s/[-,].*//')
  [ -n "$core" ] && pin="taskset -c $core"
fi
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
printf 'names commands: %d records, %s bytes in, pinned: %s\n' "$records" \
  "$(stat -c %s "$dir/names.dat")" "${pin:-no}"
for command in "export --plain" report labels; do
  : > "$dir/ratios"; : > "$dir/cp"; : > "$dir/tool"
  peak_kib=0
  for round in $(seq "$rounds"); do
    rm -f "$dir/copy.dat"
    t0=$(now); $pin cp "$dir/names.dat" "$dir/copy.dat"; t1=$(now)
    cp_s=$(echo "$t1 - $t0" | bc -l)
    rm -f "$dir/out.txt"
    t0=$(now)
    # shellcheck disable=SC2086
    $pin /usr/bin/time -f %M -o "$dir/rss" "$bin" names $command --file "$dir/names.dat" \
      > "$dir/out.txt" || { echo "  $command: failed"; exit 1; }
    t1=$(now)
    tool_s=$(echo "$t1 - $t0" | bc -l)
    echo "$cp_s" >> "$dir/cp"
    echo "$tool_s" >> "$dir/tool"
    echo "$tool_s / $cp_s" | bc -l >> "$dir/ratios"
    kib=$(tail -n 1 "$dir/rss")
    [ "$kib" -gt "$peak_kib" ] && peak_kib=$kib
  done
  ratio=$(median < "$dir/ratios")
  printf '  %-14s cp %.3f s, tool %.3f s (medians): %.2f times cp (median of %d pairs, limit 3), %s bytes out, peak %d KiB\n' \
    "$command" "$(median < "$dir/cp")" "$(median < "$dir/tool")" "$ratio" "$rounds" \
    "$(stat -c %s "$dir/out.txt")" "$peak_kib"
  if [ "$command" = "export --plain" ] && [ "$(wc -l < "$dir/out.txt")" -ne "$records" ]; then
    echo "    FAIL: $(wc -l < "$dir/out.txt") lines exported"
    status=1
  fi
  if awk -v r="$ratio" 'BEGIN { exit !(r <= 3) }'; then echo "    time: PASS"; else
    echo "    time: FAIL"; status=1; fi
  if [ "$peak_kib" -lt 16384 ]; then echo "    memory: PASS"; else
    echo "    memory: FAIL"; status=1; fi
done
exit $status
