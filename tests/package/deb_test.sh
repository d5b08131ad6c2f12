#!/usr/bin/env bash
# make package's recipe: the .deb builds with CPack, holds
# what Debian expects where it expects it, carries the project's version, and
# lintian --pedantic reports no tag on it (skipped with a reason when
# lintian is absent).
# Usage: deb_test.sh SOURCE_DIR VERSION
. "$(dirname "$0")/lib.sh"
source_dir=$1 version=$2
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps is not installed (apt-get install dpkg-dev)"
command -v file >/dev/null || skip "file is not installed (apt-get install file)"

# The program is built for the prefix /usr, as make package builds it: it
# looks for its system settings in /etc/est1040, where the package puts them.
{ cmake -S "$source_dir" -B "$tmp/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEST_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr && cmake --build "$tmp/build" -j 2 --target est1040; } \
  >"$tmp/build.log" 2>&1 || fail "the /usr build failed:"$'\n'"$(tail -20 "$tmp/build.log")"
cpack --config "$tmp/build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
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
  ./usr/share/doc/est1040/examples/custom.msg ./usr/share/doc/est1040/examples/clients.csv \
  ./etc/est1040/custom.msg; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
# The browser edition goes in when make web has built it (make test does).
if [ -f "$source_dir/build-web/site/index.html" ]; then
  for f in ./usr/share/est1040/web/index.html ./usr/share/est1040/web/est1040-form.js \
    ./usr/share/est1040/web/batch.html ./usr/share/est1040/web/picture.html; do
    grep -qxF "$f" <<<"$contents" || fail "the package lacks the browser edition's $f"
  done
fi
# The example message file is a conffile: an upgrade keeps the preparer's lines.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles 2>/dev/null | grep -qx /etc/est1040/custom.msg ||
  fail "/etc/est1040/custom.msg is not a conffile"

# The packaged program and manual carry the same version.
dpkg-deb -x "$deb" "$tmp/root"
got=$("$tmp/root/usr/bin/est1040" --version | head -1) || fail "the packaged est1040 --version exited $?"
[ "$got" = "est1040 $version" ] || fail "packaged --version says '$got'"
# ... and looks for its system settings where the package puts them.
"$tmp/root/usr/bin/est1040" --help | grep -q "else /etc/est1040/\.$" ||
  fail "the packaged est1040 does not look in /etc/est1040/"
zcat "$tmp/root/usr/share/man/man1/est1040.1.gz" | grep -qx "$version\." ||
  fail "the packaged manual does not carry version $version"

command -v lintian >/dev/null || skip "the package builds; lintian is not installed (apt-get install lintian)"
# lintian warns when run as root; its tags go to standard output.
tags=$(lintian --pedantic "$deb" 2>/dev/null | grep -E '^[EWIPX]: ' || true)
[ -z "$tags" ] || fail "lintian --pedantic reports:"$'\n'"$tags"
echo "package $(basename "$deb") built; lintian --pedantic: no tags"
