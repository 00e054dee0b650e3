#!/usr/bin/env bash
# Builds the Debian package and reads it back: the program, its data and the menu entry are
# in it, its dependencies are runtime packages, and lintian finds no errors.
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack"
deb=$(ls "$build"/package/vornstunt_*_*.deb)
[ "$(ls "$build"/package/*.deb | wc -l)" = 1 ] || fail "more than one package"
case $(basename "$deb") in vornstunt_[0-9]*.[0-9]*_amd64.deb|vornstunt_[0-9]*.[0-9]*_arm64.deb) ;; *) fail "name $deb" ;; esac
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/vornstunt ./usr/share/vornstunt/Assets/Scenes/boot.json ./usr/share/vornstunt/Assets/Levels/course_20.json \
         ./usr/share/vornstunt/Assets/Cars/roster.json ./usr/share/applications/vornstunt.desktop \
         ./usr/share/icons/hicolor/256x256/apps/vornstunt.png ./usr/share/man/man6/vornstunt.6.gz; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
if grep -q "Assets/Scripts" <<<"$contents"; then fail "the package holds source code"; fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libsdl2-2.0-0 libbullet libsqlite3-0 libfreetype6 fonts-wqy-microhei; do
  grep -q "$p" <<<"$depends" || fail "no dependency on $p"
done
if grep -Eq -- '-dev\b' <<<"$depends"; then fail "a dependency on a -dev package"; fi
status=0
lintian --tag-display-limit 0 "$deb" > "$build/package/lintian.txt" 2>&1 || status=$?
cat "$build/package/lintian.txt"
if grep -q '^E:' "$build/package/lintian.txt"; then fail "lintian errors"; fi
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || grep -q '^[WIP]:' "$build/package/lintian.txt" || fail "lintian exited $status"
echo "package ok: $deb"
