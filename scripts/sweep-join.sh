#!/usr/bin/env bash
# Joins the parts of a sharded sweep into one results.csv, failures.csv and
# warnings.csv that equal a single sweep's, row for row, with the sweep.txt a
# single sweep writes. Each part is a folder that
# `quilvan-batch sweep ... --shard K/M` wrote: its sweep.txt names the shard
# and what made it (the program, the plan's and the data file's SHA-256).
# Only shard 0 heads its files and every part is in row order, so a merge on
# the row column is the join. The parts may come in any order; a shard that
# is missing, given twice, or of another sweep is refused by name, and then
# nothing is written.
#   scripts/sweep-join.sh OUTDIR PART_0 PART_1 ... PART_M-1
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sweep-join.sh OUTDIR PART_0 [PART_1 ...]" >&2
  exit 2
fi
out=$1; shift
names=(results.csv failures.csv warnings.csv)
refuse() {
  echo "sweep-join.sh: $*" >&2
  exit 1
}

declare -A shardOf=()
first= identity= count=
for part in "$@"; do
  marker=$part/sweep.txt
  [ -f "$marker" ] || refuse "$marker: missing: $part holds no finished shard (did it finish?)"
  for name in "${names[@]}"; do
    [ -f "$part/$name" ] || refuse "$part/$name: missing (did that shard finish?)"
  done
  shard=$(sed -n 's/^shard //p' "$marker")
  k=${shard%%/*} m=${shard#*/}
  case $k/$m in
  [0-9]*/[0-9]*) ;;
  *) refuse "$marker: names no shard K/M" ;;
  esac
  rest=$(grep -v '^shard ' "$marker")
  if [ -z "$first" ]; then
    first=$part identity=$rest count=$m
  elif [ "$rest" != "$identity" ]; then
    refuse "$part: is a shard of another sweep than $first (the program, the plan or the data file differ: see their sweep.txt)"
  elif [ "$m" != "$count" ]; then
    refuse "$part: is shard $k/$m, but $first is one of $count shards"
  fi
  [ -z "${shardOf[$k]:-}" ] || refuse "$part and ${shardOf[$k]} are both shard $k/$m"
  shardOf[$k]=$part
done
missing=()
parts=()
for ((k = 0; k < count; k++)); do
  if [ -n "${shardOf[$k]:-}" ]; then parts+=("${shardOf[$k]}"); else missing+=("$k/$count"); fi
done
[ ${#missing[@]} -eq 0 ] || refuse "shard ${missing[*]} missing: $# parts given for $count shards"

mkdir -p "$out"
export LC_ALL=C
# Every file is joined into a temporary file first and all are put in place
# only when all are complete. As the program writes its files: a link is
# written through, a replaced file keeps its mode, a new one gets the usual
# one (not mktemp's 0600), and what is not a regular file (a device, a FIFO)
# is written in place.
temporaries=()
cleanup() {
  for tmp in "${temporaries[@]}"; do [ -z "$tmp" ] || rm -f "$tmp"; done
}
trap cleanup EXIT
targets=()
for name in "${names[@]}" sweep.txt; do
  target=$(realpath -m "$out/$name")
  targets+=("$target")
  if [ -e "$target" ] && [ ! -f "$target" ]; then
    temporaries+=("")
    continue
  fi
  tmp=$(mktemp "$(dirname "$target")/.$(basename "$target").XXXXXX")
  temporaries+=("$tmp")
  if [ -f "$target" ]; then
    chmod --reference="$target" "$tmp"
  else
    chmod "$(printf '%o' $((0666 & ~$(umask))))" "$tmp"
  fi
done
for name in "${names[@]}"; do
  case $(head -n 1 "${parts[0]}/$name") in
  row,*) ;;
  *) refuse "${parts[0]}/$name: no header line, as shard 0 has" ;;
  esac
done
# The file k of the joined set: shard 0's header, then the lines of every
# part merged on the row, those with no row (the climate's warnings) first,
# as one sweep writes them; last the marker of one sweep.
joined() {
  local k=$1
  if [ "$k" -eq "${#names[@]}" ]; then
    sed 's|^shard .*|shard 0/1|' "${parts[0]}/sweep.txt"
    return
  fi
  local name=${names[$k]} others=()
  for part in "${parts[@]:1}"; do others+=("$part/$name"); done
  head -n 1 "${parts[0]}/$name"
  sort -m -s -t, -k1,1n <(tail -n +2 "${parts[0]}/$name") "${others[@]}"
}
for k in "${!targets[@]}"; do
  if [ -n "${temporaries[$k]}" ]; then joined "$k" >"${temporaries[$k]}"; fi
done
# What is written in place gets its bytes only once all the rest is complete.
for k in "${!targets[@]}"; do
  if [ -z "${temporaries[$k]}" ]; then joined "$k" >"${targets[$k]}"; fi
done
for k in "${!targets[@]}"; do
  if [ -n "${temporaries[$k]}" ]; then mv -f "${temporaries[$k]}" "${targets[$k]}"; fi
done
temporaries=()
