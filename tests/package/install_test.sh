#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file in its place, the
# installed program runs, its manual renders, its completion loads in bash.
# Usage: install_test.sh BUILD_DIR VERSION
. "$(dirname "$0")/lib.sh"
build=$1 version=$2
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/est1040 share/man/man1/est1040.1 share/bash-completion/completions/est1040 \
  share/doc/est1040/README.md share/doc/est1040/LICENSE \
  share/doc/est1040/examples/custom.msg share/doc/est1040/examples/clients.csv \
  share/doc/est1040/examples/credit-schedule.gp share/doc/est1040/examples/credit-schedule.png \
  etc/est1040/custom.msg; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/est1040" ] || fail "bin/est1040 is not executable"

# One version behind --version and the manual.
got=$("$prefix/bin/est1040" --version) || fail "est1040 --version exited $?"
[ "$(head -1 <<<"$got")" = "est1040 $version" ] || fail "--version says '$got', the project is $version"
grep -q "^Copyright (C) " <<<"$got" || fail "--version has no copyright line: $got"
grep -qF "@PROJECT_VERSION@" "$prefix/share/man/man1/est1040.1" && fail "manual has no version filled in"

# The example files work with the installed program.
out=$(cd "$tmp" && "$prefix/bin/est1040" estimate "$prefix/share/doc/est1040/examples/clients.csv") ||
  fail "the example clients.csv does not estimate cleanly"
[ "$(printf '%s\n' "$out" | wc -l)" -ge 2 ] || fail "no result rows for the example clients.csv"
[ "$(sed -n 3p "$prefix/share/doc/est1040/examples/custom.msg")" != "" ] ||
  fail "the example custom.msg has fewer than three lines"

# The manual renders, names the tools, and carries the version.
if command -v mandoc >/dev/null; then
  page=$(mandoc -Tascii "$prefix/share/man/man1/est1040.1" | sed 's/.\x08//g') || fail "mandoc cannot render the manual"
  for want in "est1040 estimate" "est1040 names export" "EST1040_PRINTER" "EXIT STATUS" \
    "taxnames.dat" "describes est1040 $version."; do
    grep -qF -- "$want" <<<"$page" || fail "the rendered manual lacks '$want'"
  done
else
  echo "note: mandoc absent, the manual was not rendered"
fi

# The completion loads in bash and completes the tools and their options.
completion=$prefix/share/bash-completion/completions/est1040
bash -n "$completion" || fail "the completion file is not valid bash"
probe=$(
  bash --norc --noprofile -c '
    [ -r /usr/share/bash-completion/bash_completion ] && . /usr/share/bash-completion/bash_completion
    . "$1" || exit 1
    complete -p est1040 || exit 1
    type _init_completion >/dev/null 2>&1 || { echo "no-bash-completion"; exit 0; }
    t() {
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
      _est1040 est1040 "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
      echo "${COMPREPLY[*]}"
    }
    t est1040 ""
    t est1040 names ""
    t est1040 names export --
  ' bash "$completion"
) || fail "the completion file does not load in bash"
grep -q "complete -F _est1040 est1040" <<<"$probe" || fail "no completion registered: $probe"
if ! grep -q no-bash-completion <<<"$probe"; then
  grep -qx "estimate names open print" <<<"$probe" || fail "tools not completed: $probe"
  grep -qx "export report labels" <<<"$probe" || fail "names subcommands not completed: $probe"
  grep -qx -- "--plain --lines --file --help" <<<"$probe" || fail "export options not completed: $probe"
fi
echo "installed and checked in $prefix"
