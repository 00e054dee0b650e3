#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# The browser version's toolchain and browser; without them its tests skip, and say so.
bash tools/deps.sh --web || echo "WARNING: the browser build's tools could not be installed; its tests will be skipped" >&2
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cmake --workflow --preset default
