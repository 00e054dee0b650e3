#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: in a window when there is a
# display, otherwise the headless demo (menus and a course played by the reference driver).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vornstunt
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/default/game/vornstunt "$@"
else
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec ./build/default/game/vornstunt --demo "$@"
fi
