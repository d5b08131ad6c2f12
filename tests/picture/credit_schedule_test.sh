#!/usr/bin/env bash
# examples/credit-schedule.gp draws the picture as PNG, PDF and SVG from a
# sweep of the example households (one and two qualifying children, the
# basic credit alone: no child born in 1993, no health insurance), and the
# sweep holds the engine's numbers: at each point the credit of the same
# household written as a row by hand, a marginal rate that is the slope
# between two such rows 2000 dollars apart, and for each household the
# plateau (1434 for one child, 1511 for two) where the plain estimates
# have it: from 7750, to 12200 for one child and 12150 for two.
# Usage: credit_schedule_test.sh EST1040 SOURCE_DIR
source "$(dirname "$0")/../package/lib.sh"
bin=$1
src=$2
command -v gnuplot > /dev/null || skip "gnuplot is not installed (package gnuplot-nox)"
households=$src/examples/credit-households.csv
"$bin" estimate --sweep W2Wages1=0:25000:50 --marginal W2Wages1 "$households" > "$tmp/sweep.csv" ||
  fail "the sweep failed"
[ "$(wc -l < "$tmp/sweep.csv")" -eq $((1 + 2 * 501)) ] || fail "the sweep has other rows than 2 x 501"

# A PNG of 800 x 500: its signature, then the width and height of its header.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return 1
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }'
}
for kind in png pdf svg; do
  gnuplot -e "input='$tmp/sweep.csv'; output='$tmp/credit.$kind'" "$src/examples/credit-schedule.gp" ||
    fail "gnuplot could not draw the picture as $kind"
done
[ "$(png_size "$tmp/credit.png")" = 800x500 ] || fail "the picture is not an 800x500 PNG"
[ "$(head -c 5 "$tmp/credit.pdf")" = "%PDF-" ] || fail "credit.pdf is not a PDF"
grep -q '<svg' "$tmp/credit.svg" || fail "credit.svg is not an SVG"
# Each format holds the titles that name the households.
for title in "Head of household, one child" "Head of household, two children"; do
  grep -q "$title" "$tmp/credit.svg" || fail "the SVG has no title '$title'"
done
[ "$(png_size "$src/examples/credit-schedule.png")" = 800x500 ] ||
  fail "examples/credit-schedule.png is not an 800x500 PNG"

# The same households written out by hand, one row for each point, each
# CaseId followed by its wages.
awk -F, 'NR == 1 { print $0 ",W2Wages1"; next }
         { for (v = 0; v <= 25000; v += 50) { c = $0; sub(/^[^,]*/, $1 ":" v, c); print c "," v } }' \
  "$households" > "$tmp/hand.csv"
"$bin" estimate "$tmp/hand.csv" > "$tmp/hand-out.csv" || fail "the hand rows failed"

awk -F, '
  FNR == 1 { for (i = 1; i <= NF; ++i) col[FILENAME, $i] = i; next }
  FILENAME == hand {
    key = $1
    eic[key] = $col[hand, "EarnedIncomeCredit"]
    tax[key] = $col[hand, "TotalTaxDue"] - $col[hand, "EarnedIncomeCredit"]
    next
  }
  {
    id = $1; v = $col[FILENAME, "W2Wages1"]; key = id ":" v
    if (!(key in eic)) { print "no hand row for " key; bad = 1; next }
    ++points
    credit = $col[FILENAME, "EarnedIncomeCredit"]
    if (credit != eic[key]) { print key ": credit " credit ", by hand " eic[key]; bad = 1 }
    if (!(id in most) || credit > most[id]) { most[id] = credit; from[id] = v }
    if (credit == most[id]) to[id] = v
    # The slope over 2000 dollars: centred, or from 0 near the bottom.
    low = v < 1000 ? 0 : v - 1000
    down = id ":" low; up = id ":" (low + 2000)
    if ((up in tax) && (down in tax)) {
      want = sprintf("%.2f", (tax[up] - tax[down]) / 20)
      got = $col[FILENAME, "MarginalIncomeTax"]
      ++rates
      if (got != want) { print key ": marginal rate " got ", by hand " want; bad = 1 }
    }
  }
  END {
    if (points != 1002 || rates != 962) { print points " points, " rates " rates compared"; bad = 1 }
    plateau["one-child"] = "1434 from 7750 to 12200"
    plateau["two-children"] = "1511 from 7750 to 12150"
    for (id in plateau) {
      got = most[id] " from " from[id] " to " to[id]
      if (got != plateau[id]) { print id ": the plateau is " got ", not " plateau[id]; bad = 1 }
    }
    exit bad
  }' hand="$tmp/hand-out.csv" "$tmp/hand-out.csv" "$tmp/sweep.csv" ||
  fail "the sweep differs from the estimate of the hand rows"
echo "the picture drawn; its credit and rates are the estimate's"
