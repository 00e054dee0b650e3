#!/usr/bin/env bash
# Builds the page for the browser tests; skips (77) loudly only when the browser build's
# tools cannot be installed on this machine.
set -uo pipefail
cd "$(dirname "$0")/../.."
if ! bash tools/deps.sh --web || [ ! -x /usr/bin/emcc ] || [ ! -x /usr/bin/chromium ]; then
  printf '%s\n' "************************************************************************" \
    "SKIPPING THE BROWSER BUILD AND TESTS: emscripten or chromium cannot be installed here" \
    "************************************************************************"
  exit 77
fi
exec bash tools/web.sh --no-serve
