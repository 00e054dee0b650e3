#!/usr/bin/env bash
# Builds the Debian package: build/package/package/vornstunt_VERSION_ARCH.deb.
# Install it with: sudo apt-get install ./build/package/package/vornstunt_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF >/dev/null
cmake --build build/package
# The store screenshots are drawn by the game; without GL the package goes without them.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy cmake --build build/package --target vornstunt-screenshots ||
  echo "package.sh: no screenshots (offscreen drawing failed); packaging without them" >&2
(cd build/package && cpack -G DEB)
ls build/package/package/vornstunt_*.deb
