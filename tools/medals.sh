#!/usr/bin/env bash
# Drives every course with the reference driver and writes its medal targets into the
# course files (only their "medals" line). Run it after changing a course or the car tuning;
# the CTest "medals.targets" fails until it has been run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j6 --target vornstunt-medals
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./build/default/game/vornstunt-medals --write
