#!/usr/bin/env bash
# `est1040 estimate` on generated clients with the output to /dev/null: rows
# a second on one core for 1,000,000 rows (target 1,000,000), and peak memory,
# which must not grow from 100,000 rows to 1,000,000 (the command streams).
# Needs awk and /usr/bin/time. Usage: bench/estimate_cli.sh [BUILD_DIR]
set -u
build=${1:-build-bench}
bin=$build/est1040
[ -x "$bin" ] || { echo "estimate_cli: $bin not built"; exit 1; }
[ -x /usr/bin/time ] || { echo "estimate_cli: /usr/bin/time is needed for the memory figure"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A preparer's season: mostly one or two W-2s, some business income or loss,
# credits and itemized claims now and then.
generate() {
  awk -v n="$1" 'function pick(lo, hi) { return lo + int(rand() * (hi - lo + 1)) }
    function sometimes(p, lo, hi) { return rand() * 100 < p ? pick(lo, hi) : 0 }
    BEGIN {
      srand(1993)
      print "CaseId,FilingStatus,W2Wages1,W2Withheld1,W2Wages2,W2Withheld2,W2Owner2," \
            "BusinessIncome,GainInterestDividends,EstimatedTaxPaid,TotalDependents," \
            "EicChildren,CareDependents,ChildBorn1993,DependentCarePaid,MedicalExpenses," \
            "StateLocalTaxes,RealEstateTaxes,MortgageInterest,CharitableContributions"
      for (i = 1; i <= n; i++) {
        w1 = pick(0, 99999); w2 = sometimes(40, 0, 60000)
        printf "C%07d,%s,%d,%d,%d,%d,%s,%d,%d,%d,%d,%d,%d,%s,%d,%d,%d,%d,%d,%d\n",
          i, substr("SSMMMPHQ", pick(1, 8), 1), w1, int(w1 * pick(0, 25) / 100),
          w2, int(w2 * pick(0, 25) / 100), (pick(0, 1) ? "S" : "T"),
          sometimes(20, -20000, 150000), sometimes(50, 0, 5000), sometimes(10, 0, 10000),
          pick(0, 5), pick(0, 2), pick(0, 2), (pick(0, 9) == 0 ? "Y" : "N"),
          sometimes(20, 0, 6000), sometimes(30, 0, 8000), sometimes(50, 0, 6000),
          sometimes(40, 0, 5000), sometimes(35, 0, 15000), sometimes(40, 0, 3000)
      }
    }' > "$2"
}

# Prints "seconds peak_kib" for one run.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$tmp/rss" "$bin" estimate "$1" > /dev/null || return 1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$tmp/rss")"
}

generate 100000 "$tmp/small.csv"
generate 1000000 "$tmp/large.csv"
measure "$tmp/large.csv" > /dev/null  # warm the page cache
read -r small_ms small_kib < <(measure "$tmp/small.csv") || { echo "estimate_cli: run failed"; exit 1; }
best_ms=
for _ in 1 2 3; do
  read -r ms kib < <(measure "$tmp/large.csv") || { echo "estimate_cli: run failed"; exit 1; }
  if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  large_kib=$kib
done
bytes=$(wc -c < "$tmp/large.csv")
rate=$(( 1000000 * 1000 / (best_ms > 0 ? best_ms : 1) ))
echo "1,000,000 rows ($(( bytes / 1000000 )) MB) in ${best_ms} ms: ${rate} rows a second (target 1000000)"
echo "peak memory: ${small_kib} KiB at 100,000 rows, ${large_kib} KiB at 1,000,000 rows"
status=0
if [ "$rate" -ge 1000000 ]; then echo "speed: PASS"; else echo "speed: FAIL"; status=1; fi
# Allow a little slack for the allocator; a growing buffer would add tens of MB.
if [ "$large_kib" -le $(( small_kib + 2048 )) ]; then echo "memory: PASS"; else echo "memory: FAIL"; status=1; fi
exit $status
