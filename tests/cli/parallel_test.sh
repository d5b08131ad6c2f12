#!/usr/bin/env bash
# The README's GNU parallel command, really run: a clients file with bad rows
# cut into pieces (each given the header), estimated piece by piece, the
# pieces' outputs joined in input order less every header but the first,
# gives the rows of one run, byte for byte. The same with -S, the form that
# spreads the pieces over hosts (":" is this one).
# Usage: parallel_test.sh EST1040
. "$(dirname "$0")/../package/lib.sh"
est=$1
command -v parallel >/dev/null || skip "GNU parallel is not installed (apt-get install parallel)"
parallel --version 2>/dev/null | grep -q "GNU parallel" || skip "parallel is not GNU parallel"

# 4000 clients as a spreadsheet writes them (CR LF, a quoted name with a
# comma), every 97th row bad in one of three ways.
awk 'BEGIN {
  printf "CaseId,ClientName,FilingStatus,W2Wages1,W2Withheld1,TotalDependents\r\n"
  split("S M P H Q", status, " ")
  for (i = 1; i <= 4000; i++) {
    s = status[i % 5 + 1]; wages = (i * 7919) % 99999; deps = i % 10
    if (i % 97 == 0) {
      k = (i / 97) % 3
      if (k == 0) s = "X"; else if (k == 1) wages = 100000; else deps = "many"
    }
    printf "C%05d,\"CLIENT, NUMBER %d\",%s,%s,%d,%s\r\n", i, i, s, wages, wages / 10, deps
  }
}' >"$tmp/clients.csv"

status=0
"$est" estimate "$tmp/clients.csv" >"$tmp/one.csv" 2>"$tmp/one.err" || status=$?
[ "$status" -eq 1 ] || fail "one run exited $status, not 1 for the bad rows"
bad=$(grep -c '^est1040: ' "$tmp/one.err")
[ "$bad" -eq 41 ] || fail "one run named $bad bad rows, not 41"
[ "$(wc -l <"$tmp/one.csv")" -eq $((4000 - 41 + 1)) ] || fail "one run wrote $(wc -l <"$tmp/one.csv") lines"

# Each piece exits 1 when it holds a bad row; parallel's own status counts them.
run() {
  parallel --pipe --header : --keep-order --block 20k "$@" "$est" estimate \
    <"$tmp/clients.csv" 2>"$tmp/par.err" | awk 'NR == 1 { h = $0 } NR == 1 || $0 != h' \
    >"$tmp/par.csv" || true
}
for form in "-j 4 --joblog $tmp/jobs" "-S : -j 2"; do
  # shellcheck disable=SC2086
  run $form
  cmp -s "$tmp/one.csv" "$tmp/par.csv" ||
    fail "parallel $form differs from one run:"$'\n'"$(diff "$tmp/one.csv" "$tmp/par.csv" | head -5)"
  got=$(grep -c '^est1040: ' "$tmp/par.err" || true)
  [ "$got" -eq "$bad" ] || fail "parallel $form named $got bad rows, one run $bad"
done
pieces=$(($(wc -l <"$tmp/jobs") - 1))
[ "$pieces" -ge 4 ] || fail "the file went in $pieces pieces; the test needs several"
echo "GNU parallel, $pieces pieces: the rows of one run, in order"
