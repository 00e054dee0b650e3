#!/usr/bin/env bash
# Installs the game into a temporary prefix and plays it from there, from another working
# folder: --help, --version, the headless demo to its end and a scenario script; then the
# menu entry, AppStream data, icons and man page as a desktop would read them.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
game=$prefix/bin/vornstunt
mkdir "$work/elsewhere" && cd "$work/elsewhere"
unset VORN_ASSETS || true

"$game" --help | grep -q -- "--asset-root" || fail "--help"
version=$(sed -n 's/^project(VornStunt VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$("$game" --version)" = "Vorn Stunt $version" ] || fail "--version says \"$("$game" --version)\", not $version"
"$game" --demo > demo.log 2>&1 || { cat demo.log; fail "the installed demo"; }
grep -q "Level complete" demo.log || { cat demo.log; fail "the demo did not reach the finish"; }
"$game" --script "$source/tests/scenarios/boot.scn" || fail "a scenario script from the installed program"

# The program reads the data of its own prefix: a copy with a scene removed says which.
cp -a "$prefix" "$work/copy"
rm "$work/copy/share/vornstunt/Assets/Scenes/menu.json"
if "$work/copy/bin/vornstunt" --demo > missing.log 2>&1; then fail "a missing scene was not noticed"; fi
grep -q "$work/copy/share/vornstunt/Assets/Scenes/menu.json: missing" missing.log || { cat missing.log; fail "missing-data message"; }
[ "$(grep -c . missing.log)" = 1 ] || { cat missing.log; fail "the missing-data message is not one line"; }
# A damaged scene: a clear message naming the file, and a non-zero exit.
printf '{"objects": [' > "$work/copy/share/vornstunt/Assets/Scenes/boot.json"
cp "$prefix/share/vornstunt/Assets/Scenes/menu.json" "$work/copy/share/vornstunt/Assets/Scenes/"
status=0
"$work/copy/bin/vornstunt" --headless --seconds 1 > damaged.log 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a damaged scene exited 0"
grep -q "Scenes/boot.json" damaged.log || { cat damaged.log; fail "the damaged scene is not named"; }

desktop-file-validate "$prefix/share/applications/vornstunt.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$prefix"/share/metainfo/*.metainfo.xml || fail "AppStream metadata"
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vornstunt.png
  file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "icon $icon: $(file "$icon")"
done
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/vornstunt.svg" || fail "the SVG icon"

# The man page documents every option --help lists.
man=$(zcat "$prefix/share/man/man6/vornstunt.6.gz")
for option in $("$game" --help | grep -o -- '^  --[a-z-]*'); do
  grep -qF -- "${option//-/\\-}" <<<"$man" || fail "the man page does not document $option"
done
echo "installed game ok"
