#!/usr/bin/env bash
# Builds the browser version of the game and serves it on http://127.0.0.1:8080.
#   --host ADDR   serve on another interface (a phone on the same network can open it)
#   --port N      another port
#   --no-serve    only build, and print the folder that holds the page
set -euo pipefail
cd "$(dirname "$0")/.."
host=127.0.0.1
port=8080
serve=1
while (($#)); do
  case "$1" in
    --host) host=${2:?--host needs an address}; shift 2 ;;
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --no-serve) serve=0; shift ;;
    -h|--help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option \"$1\" (see --help)" >&2; exit 2 ;;
  esac
done
VORN_WEB_DEPS=$(bash tools/web_deps.sh | tail -1)
export VORN_WEB_DEPS NODE_PATH=/usr/share/nodejs EM_FROZEN_CACHE=1
jobs=${VORN_WEB_JOBS:-$(nproc)}
((jobs > 6)) && jobs=6
cmake --preset web -DVORN_WEB_DEPS="$VORN_WEB_DEPS" >/dev/null
cmake --build --preset web -j"$jobs"
page="$PWD/build/web/game"
echo "The page is in $page (index.html)"
((serve)) || exit 0
echo "Serving on http://$host:$port/ (Ctrl+C stops)"
exec /usr/bin/python3 -m http.server --bind "$host" --directory "$page" "$port"
