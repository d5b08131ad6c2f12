#!/usr/bin/env bash
# The manual page has no markup fault: mandoc -Tlint reports nothing on it,
# style hints included. (Notes about the system's own manual database, which
# mandoc adds while it checks the cross references, say nothing of this page.)
# As groff draws it for man, its header and footer name est1040 and its
# version, never "BSD" (mdoc's default system).
# Usage: man_lint_test.sh MANUAL VERSION
. "$(dirname "$0")/lib.sh"
command -v mandoc >/dev/null || skip "mandoc is not installed (apt-get install mandoc)"
status=0
report=$(mandoc -Tlint "$1" 2>&1) || status=$?
report=$(grep -v 'mandoc\.db' <<<"$report" || true)
[ -z "$report" ] || fail "mandoc -Tlint on $1:"$'\n'"$report"
[ "$status" -eq 0 ] || fail "mandoc -Tlint exited $status on $1"
if command -v groff >/dev/null; then
  page=$(groff -mandoc -Tutf8 -P-c "$1" 2>/dev/null | sed 's/\x08.//g' | grep -v '^ *$')
  header=$(head -1 <<<"$page")
  footer=$(tail -1 <<<"$page")
  for line in "$header" "$footer"; do
    [[ $line == *"est1040 $2"* ]] || fail "the page's header or footer does not name est1040 $2: $line"
    [[ $line != *BSD* ]] || fail "the page's header or footer names BSD: $line"
  done
  echo "header and footer: est1040 $2"
fi
echo "mandoc -Tlint: clean"
