#!/usr/bin/env bash
# Measures the game's window on this machine's renderer under Xvfb at 1280x720: frames/s,
# process CPU per frame and peak RSS per scene and preset (one process each, so the peak is
# that scene's), the time to the first presented frame next to a clear-only program, and,
# when Debian's supertuxkart is installed, that racer at its lowest settings on the same
# renderer and size. Nothing here is part of the build or of CI; install supertuxkart only
# to measure (sudo apt-get install supertuxkart).
#   tools/bench_window.sh            # everything (a few minutes; the racer's first start is slow)
#   SCENES="0 2" PRESETS="0" tools/bench_window.sh
#   COLD=1 tools/bench_window.sh     # a first start: no program cache, every program compiled
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/default}
OUT=${OUT:-$BUILD/bench-window}
SCENES=${SCENES-"0 1 2 3"}    # menu, garage, course 1, course 20
PRESETS=${PRESETS-"0 1 2"}    # low, medium, high
PEER_SECONDS=${PEER_SECONDS:-"10 30"}
COLD=${COLD:-0}               # 1: no program cache (a first start: every program compiled)
mkdir -p "$OUT"
xvfb() { xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}  # the real mixer, with no sound card needed

# As a player's later start: programs from a cache in the save folder, filled by one
# untimed run per preset first.
if [ "$COLD" != 1 ]; then
  export VORN_BENCH_PROGRAM_CACHE="$OUT/programs.cache"
  rm -f "$VORN_BENCH_PROGRAM_CACHE"
  for preset in $PRESETS; do
    for scene in 2 1; do
      xvfb "$BUILD/bench/window/bench_window" --benchmark_filter="BM_Window/scene:$scene/preset:$preset/" >/dev/null 2>&1
    done
  done
fi

echo "scene preset fps cpu_ms_per_frame peak_MiB anon_MiB file_MiB"
for preset in $PRESETS; do
  for scene in $SCENES; do
    f="$OUT/window-$scene-$preset.json"
    xvfb "$BUILD/bench/window/bench_window" --benchmark_filter="BM_Window/scene:$scene/preset:$preset/" \
      --benchmark_format=json >"$f" 2>/dev/null
    python3 - "$f" <<'PY'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
print(b["label"].split(" on ")[0], "%.1f" % b["fps"], "%.1f" % b["cpu_ms_per_frame"], "%.0f" % b["peak_MiB"],
      "%.0f" % b["anon_MiB"], "%.0f" % b["file_MiB"])
PY
  done
done

xvfb "$BUILD/bench/render/bench_render" --benchmark_filter=TimeToFirstFrame --benchmark_format=json \
  >"$OUT/first-frame.json" 2>/dev/null
python3 - "$OUT/first-frame.json" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    print("first frame (%s): game %.0f ms, clear-only %.0f ms, ratio %.2f" % (b["label"], b["game_ms"], b["minimal_ms"], b["ratio"]))
PY

STK=/usr/games/supertuxkart
if [ ! -x "$STK" ]; then
  echo "supertuxkart is not installed: no peer figures"
  exit 0
fi
# A home of its own: its lowest settings, no sound device, 1280x720 in a window.
home="$OUT/peer-home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export ALSOFT_DRIVERS=null
config="$XDG_CONFIG_HOME/supertuxkart/config-0.10/config.xml"
if [ ! -f "$config" ]; then
  xvfb "$STK" -w --profile-time=1 -N --numkarts=1 >"$OUT/peer-first.log" 2>&1 || true
fi
sed -i -e 's/sfx_on="true"/sfx_on="false"/; s/music_on="true"/music_on="false"/' \
  -e 's/enable_dynamic_lights="true"/enable_dynamic_lights="false"/; s/light_scatter="true"/light_scatter="false"/' \
  -e 's/particles-effecs="[0-9]"/particles-effecs="0"/; s/animated-characters="true"/animated-characters="false"/' \
  -e 's/geometry_level="[0-9]"/geometry_level="2"/; s/anisotropic="[0-9]*"/anisotropic="0"/' \
  -e 's/shadows_resolution="[0-9]*"/shadows_resolution="0"/; s/enable_high_definition_textures="[0-9]"/enable_high_definition_textures="2"/' \
  -e 's/swap-interval="[0-9]"/swap-interval="0"/' \
  -e 's/ real_width="[0-9]*"/ real_width="1280"/; s/ real_height="[0-9]*"/ real_height="720"/' \
  -e 's/ width="[0-9]*"/ width="1280"/; s/ height="[0-9]*"/ height="720"/' "$config"
# A display of its own, so that only the racer's process is timed (not the X server's).
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
trap 'kill $xserver 2>/dev/null || true' EXIT
sleep 2
# Two runs of different lengths: the difference leaves out loading.
for secs in $PEER_SECONDS; do
  DISPLAY=$display /usr/bin/time -f "%U %S %M" -o "$OUT/peer-$secs.time" \
    "$STK" -w --screensize=1280x720 --profile-time="$secs" -N --numkarts=1 >"$OUT/peer-$secs.log" 2>&1 || true
done
python3 - "$OUT" $PEER_SECONDS <<'PY'
import re, sys
out, secs = sys.argv[1], sys.argv[2:]
runs = []
for s in secs:
    log = open(f"{out}/peer-{s}.log", errors="replace").read()
    m = re.findall(r"Number of frames: (\d+) time ([\d.]+)", log)
    u, sy, rss = open(f"{out}/peer-{s}.time").read().split()[-3:]
    if not m:
        sys.exit(f"the peer's {s} s run printed no frame count; see {out}/peer-{s}.log")
    frames, t = int(m[-1][0]), float(m[-1][1])
    runs.append((frames, t, float(u) + float(sy), int(rss) / 1024))
(f1, t1, c1, _), (f2, t2, c2, rss) = runs[0], runs[-1]
print("peer racer, lowest settings: %.1f frames/s, %.1f ms CPU per frame, peak %.0f MiB"
      % (f2 / t2, 1000 * (c2 - c1) / max(f2 - f1, 1), rss))
PY
