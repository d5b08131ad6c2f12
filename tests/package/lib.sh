# shellcheck shell=bash
# Shared by the packaging tests: a temporary folder removed on exit, and the
# skip status ctest reads as "skipped".
set -euo pipefail
readonly SKIP=77
tmp=$(mktemp -d "${TMPDIR:-/tmp}/est1040-pkg-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "skipped: $*"
  exit $SKIP
}
