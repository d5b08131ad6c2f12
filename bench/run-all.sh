#!/usr/bin/env bash
# Runs every benchmark program and measurement script; each prints its own verdict.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.."
source bench/pairs.bash
status=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  # One thread: pinned, as the scripts pin their single-core runs, to the
  # CPU that runs the program's own short trial quickest (a loop of another
  # kind, timed there, ranked this host's CPUs no better than by chance).
  if command -v taskset > /dev/null; then
    taskset -c "$(bp_cpu "$b" --trial)" "$b" || status=1
  else
    "$b" || status=1
  fi
done
for s in bench/*.sh; do
  [ "$(basename "$s")" = run-all.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
exit $status
