#!/usr/bin/env bash
# The names commands on a names file of 1,000,000 records: the plain export,
# the names report and the labels (`est1040 names ...`), each paired with
# `cp` of the same file run just before it in the same round. Both sides
# read the same file from a warm cache and write a new file on the same
# filesystem, pinned to the same core: the one that runs the command on a
# tenth of the file quickest just before the round. Verdicts take medians:
# each command at most 3 times cp, peak memory under 16 MiB.
# Usage: bench/names_export.sh [BUILD_DIR]; NAMES_BENCH_RECORDS (1000000),
# NAMES_BENCH_ROUNDS (7), EST_BENCH_CPU.
set -u
cd "$(dirname "$0")/.." || exit 1
source bench/pairs.bash
build=${1:-build-bench}
bin="$build/est1040"
records=${NAMES_BENCH_RECORDS:-1000000}
rounds=${NAMES_BENCH_ROUNDS:-7}
[ -x "$bin" ] || { echo "names export: $bin not built"; exit 1; }
[ -x /usr/bin/time ] || { echo "names export: /usr/bin/time is needed for the memory figure"; exit 1; }
command -v taskset > /dev/null || { echo "names export: taskset is needed to pin runs"; exit 1; }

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
head -n $(( records / 10 )) "$dir/names.dat" > "$dir/trial.dat"

status=0
printf 'names commands: %d records, %s bytes in, load %s\n' "$records" \
  "$(stat -c %s "$dir/names.dat")" "$(cut -d ' ' -f 1-3 /proc/loadavg)"
for command in "export --plain" report labels; do
  cp_ms=() tool_ms=() ratios=() cpus=() trials=()
  for _ in $(seq "$rounds"); do
    # shellcheck disable=SC2086
    read -r cpu trial < <(bp_cpu "$bin" names $command --file "$dir/trial.dat")
    pin=(taskset -c "$cpu")
    cpus+=("$cpu") trials+=("$trial")
    c=$(bp_ms "${pin[@]}" cp "$dir/names.dat" "$dir/copy.dat") || { echo "  cp failed"; exit 1; }
    # shellcheck disable=SC2086
    t=$(bp_ms_to "$dir/out.txt" "${pin[@]}" "$bin" names $command --file "$dir/names.dat") ||
      { echo "  $command: failed"; exit 1; }
    rm -f "$dir/copy.dat"
    cp_ms+=("$c") tool_ms+=("$t")
    ratios+=("$(awk -v t="$t" -v c="$c" 'BEGIN { printf "%.2f", t / (c > 0 ? c : 1) }')")
  done
  # shellcheck disable=SC2086
  /usr/bin/time -f %M -o "$dir/rss" "$bin" names $command --file "$dir/names.dat" > "$dir/out.txt"
  peak_kib=$(tail -n 1 "$dir/rss")
  ratio=$(bp_median "${ratios[@]}")
  printf '  %-14s cp %s ms, tool %s ms (medians): %s times cp (median of %d pairs: %s), %s bytes out, peak %d KiB\n' \
    "$command" "$(bp_median "${cp_ms[@]}")" "$(bp_median "${tool_ms[@]}")" "$ratio" "$rounds" \
    "${ratios[*]}" "$(stat -c %s "$dir/out.txt")" "$peak_kib"
  printf '    on CPUs %s (their trials on a tenth of the file: %s ms)\n' "${cpus[*]}" "${trials[*]}"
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
