#!/usr/bin/env bash
# Runs every measurement script (bench/*.sh: the benchmark programs are run
# by theirs); each prints its own verdict. ab.sh, which compares two builds
# that it is given, is run by hand.
set -u
build=${1:-build-bench}
cd "$(dirname "$0")/.." || exit 1
status=0
for s in bench/*.sh; do
  case "$(basename "$s")" in run-all.sh | ab.sh) continue ;; esac
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
exit $status
