#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of
# it (.clang-format in the root), listing the files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src engine tests tools bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
if ! clang-format --dry-run -Werror "${existing[@]}" 2>/dev/null; then
  echo "check-format: these files need clang-format -i:" >&2
  for f in "${existing[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "  $f" >&2
  done
  exit 1
fi
echo "format: ${#existing[@]} files as clang-format writes them"
