#!/usr/bin/env bash
# Plays the game for MINUTES (default 30) in one process: the reference driver finishes the
# last course, the game restarts on the same save, again and again. Prints peak RSS and the
# processor time per round at the start and at the end (processor time, not the clock, so a
# busy machine does not read as a slow game), so growth over time shows.
# Usage: tools/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
game=./build/default/game/vornstunt
work=$(mktemp -d)
script=$work/soak.scn
# One round: about 70 game seconds of driving, the finish, then a restart.
round=$(grep -v '^#' tests/scenarios/level20_autopilot.scn | sed 's/^expect pref int coins == 1500$//')
rounds=$((minutes * 600))  # more than can run; the clock below stops it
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
  ticks=$(awk '{print $14 + $15}' /proc/$pid/stat 2>/dev/null || echo 0)
  echo "$(($(date +%s) - start)) $rss $rounds_done $ticks" >>"$work/samples.txt"
  sleep 10
done
peak=$(awk '/VmHWM/{print $2}' /proc/$pid/status 2>/dev/null || awk 'BEGIN {m = 0} $2 > m {m = $2} END {print m}' "$work/samples.txt")
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "samples (seconds, RSS kB, rounds done, processor ticks):"
head -3 "$work/samples.txt"
echo "..."
tail -3 "$work/samples.txt"
hz=$(getconf CLK_TCK)
awk -v hz="$hz" 'NR == 2 {r0 = $3; t0 = $4} NR == 8 {printf "start: %.1f ms of processor time per round\n", 1000 * ($4 - t0) / hz / ($3 - r0)}
     {r[NR] = $3; t[NR] = $4} END {n = NR; printf "end: %.1f ms of processor time per round\n", 1000 * (t[n] - t[n-6]) / hz / (r[n] - r[n-6])}' "$work/samples.txt"
echo "peak RSS: $peak kB; rounds: $(grep -c '^round ' "$work/out.txt" || true); errors: $(grep -c 'expected' "$work/out.txt" || true)"
echo "work folder: $work"
