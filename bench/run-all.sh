#!/usr/bin/env bash
# Runs every benchmark program and measurement script; each prints its own verdict.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.."
status=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
for s in bench/*.sh; do
  [ "$(basename "$s")" = run-all.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
exit $status
