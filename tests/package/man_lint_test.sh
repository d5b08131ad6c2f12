#!/usr/bin/env bash
# The manual page has no markup fault: mandoc -Tlint reports nothing on it,
# style hints included. (Notes about the system's own manual database, which
# mandoc adds while it checks the cross references, say nothing of this page.)
# Usage: man_lint_test.sh MANUAL
. "$(dirname "$0")/lib.sh"
command -v mandoc >/dev/null || skip "mandoc is not installed (apt-get install mandoc)"
status=0
report=$(mandoc -Tlint "$1" 2>&1) || status=$?
report=$(grep -v 'mandoc\.db' <<<"$report" || true)
[ -z "$report" ] || fail "mandoc -Tlint on $1:"$'\n'"$report"
[ "$status" -eq 0 ] || fail "mandoc -Tlint exited $status on $1"
echo "mandoc -Tlint: clean"
