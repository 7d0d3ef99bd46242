#!/usr/bin/env bash
# Joins the parts of a sharded sweep into one results.csv and failures.csv
# that equal a single sweep's, row for row. Each part is a folder that
# `quilvan-batch sweep ... --shard K/M` wrote; only shard 0 heads its files,
# and every part is in row order, so a merge on the row column is the join.
#   scripts/sweep-join.sh OUTDIR PART_0 PART_1 ... PART_M-1
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sweep-join.sh OUTDIR PART_0 [PART_1 ...]" >&2
  exit 2
fi
out=$1; shift
for part in "$@"; do
  for name in results.csv failures.csv; do
    if [ ! -f "$part/$name" ]; then
      echo "sweep-join.sh: $part/$name: missing (did that shard finish?)" >&2
      exit 1
    fi
  done
done
mkdir -p "$out"
export LC_ALL=C
for name in results.csv failures.csv; do
  first=$1/$name
  if ! head -n 1 "$first" | grep -q '^row,'; then
    echo "sweep-join.sh: $first: no header line: the first part must be shard 0" >&2
    exit 1
  fi
  tmp=$(mktemp "$out/.$name.XXXXXX")
  body=$(mktemp "$out/.$name.body.XXXXXX")
  tail -n +2 "$first" >"$body"
  others=()
  for part in "${@:2}"; do others+=("$part/$name"); done
  { head -n 1 "$first"; sort -m -s -t, -k1,1n "$body" "${others[@]}"; } >"$tmp" || { rm -f "$tmp" "$body"; exit 1; }
  rm -f "$body"
  mv -f "$tmp" "$out/$name"
done
