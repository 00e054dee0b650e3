#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#   tools/format.sh           rewrite every file that differs
#   tools/format.sh --check   list the files that differ; exit 1 when there are any
#   tools/format.sh [--check] FILE...   only those files
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
format=$(command -v clang-format || command -v clang-format-14 || true)
if [[ -z $format ]]; then
  echo "tools/format.sh: clang-format is not installed (bash tools/deps.sh installs it)" >&2
  exit 2
fi
if (($#)); then
  files=("$@")
elif git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find engine tween vehicle ads Assets game tests bench -name '*.cpp' -o -name '*.h' | sort)
fi
differ=()
for f in "${files[@]}"; do
  if ((check)); then
    "$format" --style=file "$f" | cmp -s - "$f" || differ+=("$f")
  else
    "$format" --style=file -i "$f"
  fi
done
if ((check && ${#differ[@]})); then
  printf '%s\n' "${differ[@]}"
  echo "tools/format.sh: ${#differ[@]} file(s) differ from .clang-format; run bash tools/format.sh" >&2
  exit 1
fi
