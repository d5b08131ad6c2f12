#!/usr/bin/env bash
# make package's recipe on the test build: the .deb builds with CPack, holds
# what Debian expects where it expects it, carries the project's version, and
# lintian reports no error on it (skipped with a reason when lintian is absent).
# Usage: deb_test.sh BUILD_DIR VERSION
. "$(dirname "$0")/lib.sh"
build=$1 version=$2
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps is not installed (apt-get install dpkg-dev)"
command -v file >/dev/null || skip "file is not installed (apt-get install file)"

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  fail "cpack failed:"$'\n'"$(cat "$tmp/cpack.log")"
debs=("$tmp"/out/est1040_*.deb)
[ -f "${debs[0]}" ] || fail "no est1040_*.deb in the cpack output"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = est1040 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project is $version"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
grep -q libncursesw6 <<<"$(field Depends)" || fail "Depends lacks the curses library: $(field Depends)"
[ "$(field Description | wc -l)" -ge 5 ] || fail "no long description"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/est1040 ./usr/share/man/man1/est1040.1.gz \
  ./usr/share/bash-completion/completions/est1040 ./usr/share/doc/est1040/copyright \
  ./usr/share/doc/est1040/changelog.gz ./usr/share/doc/est1040/README.md \
  ./usr/share/doc/est1040/examples/custom.msg ./usr/share/doc/est1040/examples/clients.csv; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

# The packaged program and manual carry the same version.
dpkg-deb -x "$deb" "$tmp/root"
got=$("$tmp/root/usr/bin/est1040" --version) || fail "the packaged est1040 --version exited $?"
[ "$got" = "est1040 $version" ] || fail "packaged --version says '$got'"
zcat "$tmp/root/usr/share/man/man1/est1040.1.gz" | grep -qx "$version\." ||
  fail "the packaged manual does not carry version $version"

command -v lintian >/dev/null || skip "the package builds; lintian is not installed (apt-get install lintian)"
# lintian warns when run as root; its tags go to standard output.
tags=$(lintian "$deb" 2>/dev/null) || true
errors=$(grep '^E:' <<<"$tags" || true)
[ -z "$errors" ] || fail "lintian reports errors:"$'\n'"$errors"
echo "package $(basename "$deb") built; lintian: ${tags:-no tags}"
