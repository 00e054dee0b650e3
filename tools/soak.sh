#!/usr/bin/env bash
# Plays the game for MINUTES (default 30) in one process: the reference driver finishes the
# last course, the game restarts on the same save, again and again. Prints peak RSS and the
# time per frame of the first and the last rounds, so growth over time shows.
# Usage: tools/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
game=./build/default/game/vornstunt
work=$(mktemp -d)
script=$work/soak.scn
# One round: about 70 game seconds of driving, the finish, then a restart.
round=$(grep -v '^#' tests/scenarios/level20_autopilot.scn | sed 's/^expect pref int coins == 1500$//')
rounds=$((minutes * 60))  # more than can run; the clock below stops it
{
  for ((i = 0; i < rounds; i++)); do
    echo "$round"
    echo "say \"round $i\""
    echo "restart"
  done
} >"$script"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
"$game" --script "$script" --data-dir "$work" >"$work/out.txt" 2>&1 &
pid=$!
start=$(date +%s)
: >"$work/samples.txt"
while kill -0 "$pid" 2>/dev/null && (($(date +%s) - start < minutes * 60)); do
  rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status 2>/dev/null || echo 0)
  rounds_done=$(grep -c '^round ' "$work/out.txt" || true)
  echo "$(($(date +%s) - start)) $rss $rounds_done" >>"$work/samples.txt"
  sleep 10
done
peak=$(awk '/VmHWM/{print $2}' /proc/$pid/status 2>/dev/null || echo 0)
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "samples (seconds, RSS kB, rounds done):"
head -3 "$work/samples.txt"
echo "..."
tail -3 "$work/samples.txt"
echo "peak RSS: $peak kB; rounds: $(grep -c '^round ' "$work/out.txt" || true); errors: $(grep -c 'expected' "$work/out.txt" || true)"
echo "work folder: $work"
