#!/bin/sh
# A brief, bounded run of one fuzz target from the kept inputs, for the test
# run: fuzz/brief_run.sh FUZZER KEPT_INPUTS SECONDS WORKDIR. New inputs land
# in WORKDIR (libFuzzer adds to its first folder), a failing one in
# WORKDIR/found/ (copy it into the kept inputs to keep it tested).
set -u
fuzzer=$1 kept=$2 seconds=$3 work=$4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/found"
if "$fuzzer" -max_total_time="$seconds" -seed=1 -artifact_prefix="$work/found/" \
     "$work/corpus" "$kept" >"$work/fuzz.log" 2>&1; then
  exit 0
fi
tail -n 30 "$work/fuzz.log"
echo "$(basename "$fuzzer"): failing input in $work/found/"
exit 1
