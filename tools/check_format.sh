#!/usr/bin/env bash
# Fails when a C++ file of the project is not as .clang-format lays it out, naming each file.
# Usage: tools/check_format.sh [SOURCE_DIR]     (tools/format.sh rewrites them in place)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc')
if out=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "format: ${#files[@]} files as .clang-format lays them out"
  exit 0
fi
echo "$out" | grep -oE '^[^:]+\.(cpp|h|cc):' | sort -u | sed 's/:$//; s/^/format: differs from .clang-format: /'
echo "format: run tools/format.sh to lay them out"
exit 1
