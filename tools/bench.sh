#!/usr/bin/env bash
# Runs every benchmark program, keeps its figures as JSON and compares them with the
# committed baseline of this machine kind (bench/baselines/KIND.json): each figure's ratio
# to the baseline, each target of the programs' headers, and regressions past a threshold.
#
#   tools/bench.sh                     run and compare; exit 1 on a regression or a missed target
#   tools/bench.sh --update            run and write this machine kind's baseline
#   tools/bench.sh --filter REGEX      only the benchmarks whose names match (Google Benchmark's filter)
#   VORN_BENCH_KIND=NAME               the machine kind (default: cpu model and core count)
#   VORN_BENCH_THRESHOLD=1.25          a figure this many times its baseline is a regression
#   VORN_BENCH_CPUS=LIST               run pinned to these cores (taskset), e.g. 2-5
set -euo pipefail
cd "$(dirname "$0")/.."
update=()
filter=""
while (($#)); do
  case $1 in
    --update) update=(--update) ;;
    --filter) filter=$2; shift ;;
    *) echo "usage: tools/bench.sh [--update] [--filter REGEX]" >&2; exit 2 ;;
  esac
  shift
done

if [[ -n ${VORN_BENCH_KIND:-} ]]; then
  kind=$VORN_BENCH_KIND
else
  model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
  kind="$(uname -m)-$(printf '%s' "${model:-unknown}" | tr -cs 'A-Za-z0-9' '-' | sed 's/-$//')-$(nproc)cpu"
  kind=${kind,,}
fi
baseline="bench/baselines/$kind.json"

cmake --preset default >/dev/null
cmake --build --preset default -j6 >/dev/null
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
pin=()
[[ -n ${VORN_BENCH_CPUS:-} ]] && pin=(taskset -c "$VORN_BENCH_CPUS")

out="build/default/bench-results/$(date -u +%Y%m%dT%H%M%SZ)"
mkdir -p "$out"
echo "machine kind: $kind; results in $out"
for program in build/default/bench/*/bench_*; do
  [[ -x $program ]] || continue
  name=$(basename "$program")
  select=()
  [[ -n $filter ]] && select=("--benchmark_filter=$filter")
  if [[ $name == bench_game ]]; then
    # Its memory figure is the process's high-water mark: one benchmark per process.
    mapfile -t list < <("$program" --benchmark_list_tests "${select[@]}")
    for i in "${!list[@]}"; do
      b=${list[$i]}
      echo "  $name $b"
      "${pin[@]}" "$program" --benchmark_format=json "--benchmark_filter=^${b}\$" > "$out/$name.$i.json" 2>> "$out/$name.log"
    done
    continue
  fi
  echo "  $name"
  "${pin[@]}" "$program" --benchmark_format=json "${select[@]}" > "$out/$name.json" 2> "$out/$name.log"
done
python3 tools/bench_compare.py "$out" "$baseline" . --kind "$kind" \
  --threshold "${VORN_BENCH_THRESHOLD:-1.25}" "${update[@]}"
