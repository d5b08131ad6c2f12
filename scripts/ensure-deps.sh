#!/usr/bin/env bash
# Installs the Debian packages one make target needs, when any is absent:
#   ensure-deps.sh run     what building and running the program needs
#   ensure-deps.sh test    that, plus what the tests use
#   ensure-deps.sh package that, plus dpkg-shlibdeps (for make package)
#   ensure-deps.sh bench   that, plus the benchmark library and tools
#   ensure-deps.sh clang   what building the program needs, GoogleTest and clang
#   ensure-deps.sh fuzz    that, plus clang and its runtime (libFuzzer)
#   ensure-deps.sh web     the browser build (emscripten) and its tests'
#                          browser (chromium) and the browser driver from npm
# Costs a few dpkg queries when all is present. No package is pinned to a
# compiler version: clang's runtime comes through its unversioned package.
set -u
set=${1:-test}
run=(cmake g++ make pkg-config libncurses-dev)
case "$set" in
  run) need=("${run[@]}") ;;
  test)
    need=("${run[@]}" libgtest-dev tmux clang-format clang libclang-rt-dev
          cups printer-driver-cups-pdf poppler-utils lintian mandoc dpkg-dev file
          bash-completion locales parallel gnuplot-nox emscripten node-acorn nodejs chromium)
    ;;
  package) need=("${run[@]}" dpkg-dev file) ;;
  bench) need=("${run[@]}" libbenchmark-dev tmux time hyperfine) ;;
  clang) need=("${run[@]}" libgtest-dev clang) ;;
  fuzz) need=("${run[@]}" clang libclang-rt-dev) ;;
  web) need=(cmake make emscripten node-acorn nodejs chromium) ;;
  *)
    echo "usage: $0 run|test|package|bench|clang|fuzz" >&2
    exit 2
    ;;
esac

missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser tests' driver comes through npm (scripts/web-tools.sh): some
# builds of nodejs carry their own npm, Debian's comes apart.
case "$set" in test | web) command -v npm >/dev/null 2>&1 || missing+=(npm) ;; esac
# One terminal test pastes text under a UTF-8 language locale: generate one
# when the machine has none (the test is skipped, with the reason, without it).
need_locale() {
  [ "$set" = test ] && ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'
}
make_locale() {
  need_locale || return 0
  echo "est1040: generating the en_US.UTF-8 locale for the terminal tests"
  "${SUDO[@]}" sed -i 's/^# *\(en_US\.UTF-8 UTF-8\)/\1/' /etc/locale.gen &&
    "${SUDO[@]}" locale-gen >/dev/null ||
    echo "est1040: could not generate en_US.UTF-8; the paste test under it is skipped" >&2
}
SUDO=()
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && SUDO=(sudo)
if [ ${#missing[@]} -eq 0 ]; then
  make_locale
  exit 0
fi

echo "est1040: installing the packages '$set' needs: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=(sudo); else
    echo "est1040: cannot install ${missing[*]}: run as root, or install them with" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
else SUDO=(); fi
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg may be running; wait for its lock rather than fail.
apt=("${SUDO[@]}" apt-get -q -y -o DPkg::Lock::Timeout=600)
# apt's own messages go to standard error, so a failure shows why it failed.
"${apt[@]}" update >/dev/null || echo "est1040: apt-get update failed (see above); trying the install anyway" >&2
"${apt[@]}" install --no-install-recommends "${missing[@]}" >/dev/null || {
  echo "est1040: apt-get could not install: ${missing[*]} (apt's message is above)" >&2
  exit 1
}
make_locale
