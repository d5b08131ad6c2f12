#!/usr/bin/env bash
# The browser tests' driver: playwright-core from the npm registry, in
# build-web/node/ (it drives the system's Chromium; it downloads no browser).
# Costs a directory check when it is there.
set -u
dir=${1:-build-web/node}
[ -d "$dir/node_modules/playwright-core" ] && exit 0
if ! command -v npm >/dev/null 2>&1; then
  echo "est1040: the browser tests need npm (Debian package npm, or Node.js's own) to" \
    "install playwright-core" >&2
  exit 1
fi
mkdir -p "$dir"
echo "est1040: installing playwright-core (npm) into $dir for the browser tests"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$dir" --no-audit --no-fund \
  --loglevel=error playwright-core@1 >/dev/null || {
  echo "est1040: npm could not install playwright-core (npm's message is above)" >&2
  exit 1
}
