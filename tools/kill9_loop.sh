#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments while it buys a car, restarts and collects a
# coin video on a real save, then checks the save: SQLite's integrity check, and never half a
# purchase (the car owned, its price 0 and its 2500 coins paid, or none of it).
# Usage: tools/kill9_loop.sh [RUNS]   (prints one line per failure and a summary)
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
game=./build/default/game/vornstunt
script=tests/scenarios/menu_buy_car.scn
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ok=0 bad=0 bought=0 before=0 empty=0 live=0
# The whole script takes about 0.2 s headless (1/60 s frames run as fast as they can).
span=${KILL_SPAN_MS:-200}
for ((i = 1; i <= runs; i++)); do
  dir=$(mktemp -d)
  "$game" --script "$script" --data-dir "$dir" >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % span)))"
  kill -9 "$pid" 2>/dev/null && live=$((live + 1))
  wait "$pid" 2>/dev/null
  db="$dir/prefs.db"
  if [ ! -s "$db" ]; then empty=$((empty + 1)); ok=$((ok + 1)); rm -rf "$dir"; continue; fi
  check=$(sqlite3 "$db" "PRAGMA integrity_check" 2>&1)
  # Killed between creating the file and committing its table: an empty store, which the
  # next start opens as it is.
  if [ "$check" = "ok" ] && [ -z "$(sqlite3 "$db" "SELECT name FROM sqlite_master WHERE name='prefs'")" ]; then
    empty=$((empty + 1)); ok=$((ok + 1)); rm -rf "$dir"; continue
  fi
  row=$(sqlite3 "$db" "SELECT (SELECT value FROM prefs WHERE key='coins'),
                              (SELECT value FROM prefs WHERE key='vornblaze'),
                              (SELECT value FROM prefs WHERE key='vornblazepricce')" 2>&1)
  IFS='|' read -r coins owned price <<<"$row"
  whole=no
  if [ "$owned" = "1" ] && [ "$price" = "0" ] && { [ "$coins" = "0" ] || [ "$coins" = "1000" ]; }; then
    whole=yes; bought=$((bought + 1))
  elif [ -z "$owned" ] && [ -z "$price" ] && { [ -z "$coins" ] || [ "$coins" = "2500" ]; }; then
    whole=yes; before=$((before + 1))
  fi
  if [ "$check" = "ok" ] && [ "$whole" = yes ]; then ok=$((ok + 1)); else
    bad=$((bad + 1)); echo "run $i: integrity=$check coins=$coins owned=$owned price=$price"
  fi
  rm -rf "$dir"
done
echo "kill -9 runs: $runs ($live killed while running), sound: $ok, broken: $bad (bought whole: $bought, before the purchase: $before, killed before the first commit: $empty)"
