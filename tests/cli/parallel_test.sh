#!/usr/bin/env bash
# The README's GNU parallel command, really run: a clients file with bad rows
# cut into pieces (each given the header), estimated piece by piece, the
# pieces' outputs joined in input order less every header but the first,
# gives the rows of one run, byte for byte. The same with -S, the form that
# spreads the pieces over hosts (":" is this one). The recipe keeps
# parallel's exit status, so bad rows fail it, and each message names its
# row's CaseId, which finds the row although the line is one of a piece.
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

# The README's recipe: set -o pipefail keeps parallel's status, which
# counts the pieces that exited 1 for their bad rows.
run() {
  local input=$1
  shift
  (
    set -o pipefail
    parallel --pipe --header : --keep-order --block 20k "$@" "$est" estimate \
      <"$input" 2>"$tmp/par.err" | awk 'NR == 1 { h = $0 } NR == 1 || $0 != h' \
      >"$tmp/par.csv"
  )
}
# A message less its file and line: what is left names the row by CaseId.
by_case() { sed 's/^est1040: [^:]*:[0-9]*: //' "$1" | sort; }
for form in "-j 4 --joblog $tmp/jobs" "-S : -j 2"; do
  status=0
  # shellcheck disable=SC2086
  run "$tmp/clients.csv" $form || status=$?
  [ "$status" -ne 0 ] || fail "parallel $form exited 0 with bad rows"
  cmp -s "$tmp/one.csv" "$tmp/par.csv" ||
    fail "parallel $form differs from one run:"$'\n'"$(diff "$tmp/one.csv" "$tmp/par.csv" | head -5)"
  got=$(grep -c '^est1040: ' "$tmp/par.err" || true)
  [ "$got" -eq "$bad" ] || fail "parallel $form named $got bad rows, one run $bad"
  diff <(by_case "$tmp/one.err") <(by_case "$tmp/par.err") >/dev/null ||
    fail "parallel $form: the messages name other rows than one run's"
done

# Four bad rows, in pieces of their own: a failing status, and each message
# with the CaseId of its row.
awk 'BEGIN {
  printf "CaseId,FilingStatus,W2Wages1\r\n"
  for (i = 1; i <= 2000; i++) printf "C%05d,%s,%d\r\n", i, i % 500 == 0 ? "X" : "S", i * 13
}' >"$tmp/four.csv"
status=0
run "$tmp/four.csv" -j 4 || status=$?
[ "$status" -ne 0 ] || fail "parallel exited 0 with four bad rows"
[ "$(grep -c '^est1040: ' "$tmp/par.err")" -eq 4 ] ||
  fail "four bad rows, the messages:"$'\n'"$(cat "$tmp/par.err")"
for id in C00500 C01000 C01500 C02000; do
  grep -q "^est1040: -:[0-9]*: CaseId $id: column FilingStatus: not one of S M P H Q" \
    "$tmp/par.err" || fail "no message names $id:"$'\n'"$(cat "$tmp/par.err")"
done
pieces=$(($(wc -l <"$tmp/jobs") - 1))
[ "$pieces" -ge 4 ] || fail "the file went in $pieces pieces; the test needs several"
echo "GNU parallel, $pieces pieces: the rows of one run, in order"
