#!/usr/bin/env bash
# The browser edition (make web, built here when it is not), in headless
# Chromium beside the native program, with verdicts:
#   the batch page on 100,000 rows, from choosing the file to the finished
#   download, within 3 times one job of the native tool on the same file
#   plus half a second (medians of paired rounds);
#   the form: a key to its drawn result within one animation frame (16 ms),
#   the 95th percentile of 1,000 keys;
#   the site under 1 MB compressed (gzip -9 of each file);
#   memory flat: the batch worker's memory after 1,000,000 rows within 2 MiB
#   of that after 100,000.
# Usage: bench/web.sh [BUILD_DIR]; EST_BENCH_ROUNDS (5).
set -u
cd "$(dirname "$0")/.." || exit 1
build=${1:-build-bench}
[ -x "$build/est1040" ] || { echo "web: $build/est1040 not built"; exit 1; }
if [ ! -f build-web/site/index.html ]; then make -s web >/dev/null || exit 1; fi
./scripts/web-tools.sh build-web/node || exit 1
exec node bench/web_bench.js --program "$build/est1040" --site build-web/site \
  --modules build-web/node/node_modules --rounds "${EST_BENCH_ROUNDS:-5}"
