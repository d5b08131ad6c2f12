#!/usr/bin/env bash
# The plain export of a names file of 1,000,000 records through
# `est1040 names export --plain`, against `cp` of the same file: at most
# 3 times cp's time, peak memory under 16 MiB. Five rounds, each timing cp
# and then the export pinned to one CPU; the verdict is the median of the
# rounds' ratios.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.."
bin="$build/est1040"
records=${NAMES_BENCH_RECORDS:-1000000}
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
cat "$dir/names.dat" > /dev/null  # both runs start from a warm cache

source bench/pairs.bash
pin="taskset -c $(bp_cpu)"
cp_ms=() export_ms=() ratios=() peak_kib=0
for round in 1 2 3 4 5; do
  rm -f "$dir/copy.dat" "$dir/export.txt"
  c=$(bp_ms $pin cp "$dir/names.dat" "$dir/copy.dat")
  t0=$(date +%s%N)
  $pin /usr/bin/time -f %M -o "$dir/rss" "$bin" names export --plain --file "$dir/names.dat" \
    > "$dir/export.txt" || { echo "names export: the export failed"; exit 1; }
  e=$(( ($(date +%s%N) - t0) / 1000000 ))
  cp_ms+=("$c")
  export_ms+=("$e")
  ratios+=("$(awk -v e="$e" -v c="$c" 'BEGIN { printf "%.2f", e / (c > 0 ? c : 1) }')")
  kib=$(tail -n 1 "$dir/rss")
  [ "$kib" -gt "$peak_kib" ] && peak_kib=$kib
done
best_cp=$(bp_median "${cp_ms[@]}")
best_export=$(bp_median "${export_ms[@]}")
lines=$(wc -l < "$dir/export.txt")
ratio=$(bp_median "${ratios[@]}")
printf 'names export: %d records, %s bytes in, %s bytes out\n' "$records" \
  "$(stat -c %s "$dir/names.dat")" "$(stat -c %s "$dir/export.txt")"
printf '  median cp %s ms, export %s ms; %s times cp, the median of paired rounds (%s; limit 3)\n' \
  "$best_cp" "$best_export" "$ratio" "${ratios[*]}"
printf '  peak memory %d KiB (limit 16384)\n' "$peak_kib"
status=0
[ "$lines" -eq "$records" ] || { echo "  FAIL: $lines lines exported"; status=1; }
if awk -v r="$ratio" 'BEGIN { exit !(r <= 3) }'; then echo "  time: PASS"; else
  echo "  time: FAIL"; status=1; fi
if [ "$peak_kib" -lt 16384 ]; then echo "  memory: PASS"; else echo "  memory: FAIL"; status=1; fi
exit $status
