#!/usr/bin/env bash
# One browser test: says plainly what is missing rather than skipping.
set -u
script=$1
shift
args=("$@")
site= modules=
while [ $# -gt 0 ]; do
  case $1 in --site) site=$2 ;; --modules) modules=$2 ;; esac
  shift 2
done
command -v node >/dev/null || { echo "node is missing (Debian package nodejs)"; exit 1; }
[ -x /usr/bin/chromium ] || [ -n "${EST_CHROMIUM:-}" ] ||
  { echo "chromium is missing (Debian package chromium; make test installs it)"; exit 1; }
[ -f "$site/index.html" ] || { echo "no site in $site: run make web (make test does)"; exit 1; }
[ -d "$modules/playwright-core" ] ||
  { echo "playwright-core is not in $modules: run scripts/web-tools.sh (make test does)"; exit 1; }
exec node "$script" "${args[@]}"
