#!/usr/bin/env bash
# Installs the Debian packages the game builds on, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dri libegl1 libglm-dev
  libfreetype-dev fonts-wqy-microhei libbullet-dev libsqlite3-dev nlohmann-json3-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev xvfb xauth zlib1g-dev clang-format clang-tidy python3
  desktop-file-utils appstream lintian dpkg-dev file clang libclang-rt-14-dev sqlite3
)
# --web: the browser version's toolchain, the sources' tools and the browser it is tested in.
if [ "${1:-}" = "--web" ]; then
  packages=(emscripten dpkg-dev tcl python3-fonttools python3-pil chromium chromium-driver python3-selenium)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
