#!/usr/bin/env bash
# Runs every measurement script (bench/*.sh: the benchmark programs are run
# by theirs); each prints its own verdict.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.." || exit 1
status=0
for s in bench/*.sh; do
  [ "$(basename "$s")" = run-all.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
exit $status
