#!/usr/bin/env bash
# Builds the libraries the browser version links (SDL2, SDL2_mixer, Bullet, FreeType,
# SQLite, zlib) from Debian's source packages with emscripten, as static libraries, once per
# source version, into the user's cache folder. Prints the prefix folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/deps.sh --web

jobs=${VORN_WEB_JOBS:-$(nproc)}
((jobs > 6)) && jobs=6
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vornstunt-web
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Debian's emscripten keeps its system libraries prebuilt; nothing may be fetched.
export EM_FROZEN_CACHE=1
mkdir -p "$cache"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# apt-get source needs deb-src lines; add them beside Debian's own sources once.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$src" | $sudo tee /etc/apt/sources.list.d/vornstunt-deb-src.sources >/dev/null
  else
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $sudo tee /etc/apt/sources.list.d/vornstunt-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
fi
if [ -z "$(apt-cache showsrc libsdl2 2>/dev/null | head -1)" ]; then $sudo apt-get update -qq; fi

srcver() { apt-cache showsrc "$1" | awk '/^Version:/ {print $2; exit}'; }

# Everything of one version installs into its own prefix; a finished one is marked .done.
tag=""
for p in libsdl2 libsdl2-mixer bullet freetype sqlite3; do tag+="$p=$(srcver "$p");"; done
tag+="emcc=$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null | tr -d '"');flags=2"
key=$(printf '%s' "$tag" | sha1sum | cut -c1-12)
prefix="$cache/deps-$key"
work="$cache/build-$key"

fetch() {  # fetch SOURCE [SOURCE=VERSION]: unpacks the Debian source package into $work/SOURCE, prints its folder
  local dir="$work/$1" wanted=${2:-$1}
  if [ ! -d "$dir/src" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$wanted" >/dev/null 2>&1 || apt-get source -q "$wanted" >&2)
    local top
    top=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1)
    mv "$top" "$dir/src"
  fi
  echo "$dir/src"
}

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "-DCMAKE_INSTALL_PREFIX=$prefix"
        "-DCMAKE_FIND_ROOT_PATH=$prefix" "-DCMAKE_PREFIX_PATH=$prefix" -DCMAKE_POLICY_DEFAULT_CMP0074=NEW
        "-DCMAKE_C_FLAGS=-O2" "-DCMAKE_CXX_FLAGS=-O2")

step() {  # step NAME COMMANDS...: runs once (each command must succeed), logged to $work/NAME.log
  local name=$1
  shift
  [ -f "$prefix/.done-$name" ] && return 0
  echo "building $name for the browser (log: $work/$name.log)" >&2
  local t0=$SECONDS rc try
  for try in 1 2; do
    set +e
    (set -e; "$@") >"$work/$name.log" 2>&1
    rc=$?
    set -e
    ((rc == 0)) && break
    tail -30 "$work/$name.log" >&2
    mv "$work/$name.log" "$work/$name.failed-$try.log"
    echo "web_deps: building $name failed (log kept in $work/$name.failed-$try.log)" >&2
    ((try == 2)) && exit 1
    echo "web_deps: trying $name once more" >&2
  done
  echo "  $name: $((SECONDS - t0)) s" >&2
  touch "$prefix/.done-$name"
}

build_sdl2() {
  local s
  s=$(fetch libsdl2)
  emcmake cmake -S "$s" -B "$work/sdl2-build" "${common[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
  cmake --build "$work/sdl2-build" -j"$jobs"
  cmake --install "$work/sdl2-build"
}

build_mixer() {
  local s
  s=$(fetch libsdl2-mixer)
  emcmake cmake -S "$s" -B "$work/mixer-build" "${common[@]}" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VENDORED=OFF \
    "-DSDL2_DIR=$prefix/lib/cmake/SDL2"
  cmake --build "$work/mixer-build" -j"$jobs"
  cmake --install "$work/mixer-build"
}

build_bullet() {
  local s
  s=$(fetch bullet)
  emcmake cmake -S "$s" -B "$work/bullet-build" "${common[@]}" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON \
    -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF
  # Only the three libraries the game links; the headers go where FindBullet looks.
  cmake --build "$work/bullet-build" -j"$jobs" --target BulletDynamics BulletCollision LinearMath
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  find "$work/bullet-build/src" -name 'lib*.a' \( -name 'libBulletDynamics.a' -o -name 'libBulletCollision.a' \
    -o -name 'libLinearMath.a' \) -exec cp {} "$prefix/lib/" \;
  (cd "$s/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}

build_freetype() {
  local s
  s=$(fetch freetype)
  emcmake cmake -S "$s" -B "$work/freetype-build" "${common[@]}" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake --build "$work/freetype-build" -j"$jobs"
  cmake --install "$work/freetype-build"
}

build_sqlite() {
  local s
  s=$(fetch sqlite3)
  # The single-file source is generated by SQLite's own build (with tclsh), natively.
  mkdir -p "$work/sqlite-gen"
  (cd "$work/sqlite-gen" && { [ -f Makefile ] || "$s/configure" >/dev/null; } && make -j"$jobs" sqlite3.c)
  mkdir -p "$prefix/lib" "$prefix/include"
  emcc -O2 -c "$work/sqlite-gen/sqlite3.c" -o "$work/sqlite-gen/sqlite3.o" -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite-gen/sqlite3.o"
  cp "$work/sqlite-gen/sqlite3.h" "$work/sqlite-gen/sqlite3ext.h" "$prefix/include/"
}

build_zlib() {
  local s
  # The archive's own version: the security mirror carries no source for it.
  s=$(fetch zlib "zlib=$(srcver zlib)")
  # Its CMake build wants Windows files the Debian source leaves out; the library is a
  # handful of C files, compiled as they are.
  mkdir -p "$work/zlib-build" "$prefix/lib" "$prefix/include"
  # Its configuration header as shipped (the build would only rename it), with its names
  # prefixed: FreeType carries an inflate of its own under the same names.
  { echo "#define Z_PREFIX 1"; cat "$s/zconf.h.in"; } >"$work/zlib-build/zconf.h"
  local objs=() f
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -Dz_errmsg=vorn_z_errmsg -I"$work/zlib-build" -c "$s/$f.c" -o "$work/zlib-build/$f.o"
    objs+=("$work/zlib-build/$f.o")
  done
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp "$s/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"
}

# The header-only libraries come from their Debian packages, seen through links so the
# browser build never searches the desktop's whole /usr/include.
headers() {
  mkdir -p "$prefix/include"
  for d in glm nlohmann stb; do ln -sfn "/usr/include/$d" "$prefix/include/$d"; done
}

mkdir -p "$prefix" "$work"
t_all=$SECONDS
step headers headers
step sdl2 build_sdl2
step mixer build_mixer
step bullet build_bullet
step freetype build_freetype
step sqlite build_sqlite
# Added after the others: its own version in its marker, so the rest stays cached.
step "zlib-$(srcver zlib)-prefixed2" build_zlib
((SECONDS - t_all > 5)) && echo "browser libraries built in $((SECONDS - t_all)) s" >&2
echo "$prefix"
