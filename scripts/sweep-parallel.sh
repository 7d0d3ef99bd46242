#!/usr/bin/env bash
# Runs a sweep as M shards with GNU parallel (Debian package "parallel"), on
# this machine or over ssh hosts, and joins the parts into OUTDIR.
#   scripts/sweep-parallel.sh [--shards M] [--sshlogin HOSTS] [--batch PATH]
#                             DATAFILE PLAN.csv OUTDIR [SWEEP OPTION...]
# --shards M      how many shards (default: one per host, or 4 here)
# --sshlogin H    GNU parallel's host list, e.g. "alice@node1,node2"; ":"
#                 is this machine. Each host runs one shard at a time, on
#                 its cores (-j). DATAFILE, PLAN.csv, OUTDIR and the program
#                 must then be at the same paths on every host (a shared
#                 home or NFS folder).
# --batch PATH    the quilvan-batch to run (default: the one on PATH, else
#                 the installed one, else build/bin of this checkout)
# The sweep options (e.g. -j 8, --resume) go to every shard. The parts stay
# in OUTDIR/part-K until the join has succeeded; a shard that failed stops the
# others, which keep the runs they did, and the same command with --resume
# goes on from them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shards=
sshlogin=
# On PATH, else the installed one (share/quilvan/scripts is beside bin), else this checkout's.
batch=$(command -v quilvan-batch || { [ -x "$here/../../../bin/quilvan-batch" ] && echo "$here/../../../bin/quilvan-batch"; } ||
  echo "$here/../build/bin/quilvan-batch")
while [ $# -gt 0 ]; do
  case $1 in
  --shards) shards=$2; shift 2 ;;
  --sshlogin) sshlogin=$2; shift 2 ;;
  --batch) batch=$2; shift 2 ;;
  *) break ;;
  esac
done
if [ $# -lt 3 ]; then
  sed -n '4,15p' "$0" >&2
  exit 2
fi
data=$(realpath "$1") plan=$(realpath "$2") out=$(realpath -m "$3")
shift 3
batch=$(realpath "$batch")
if ! command -v parallel >/dev/null; then
  echo "sweep-parallel.sh: GNU parallel is not installed (apt-get install parallel)" >&2
  exit 1
fi
if [ -z "$shards" ]; then
  if [ -n "$sshlogin" ]; then
    shards=$(tr ',' '\n' <<<"$sshlogin" | grep -c .)
  else
    shards=4
  fi
fi
case $shards in '' | *[!0-9]* | 0) echo "sweep-parallel.sh: --shards must be 1 or more" >&2; exit 2 ;; esac

# Here all shards at once; on hosts one each at a time, so that every host
# gets one before any gets a second.
remote=(-j "$shards")
[ -n "$sshlogin" ] && remote=(--sshlogin "$sshlogin" -j 1)
mkdir -p "$out"
parts=()
for ((k = 0; k < shards; k++)); do parts+=("$out/part-$k"); done
# A shard whose runs failed still ends its files (--allow-failures), so that a
# failed run does not stop the others; its rows are in failures.csv.
sweepOptions=()
for option in "$@"; do
  [ "$option" = --allow-failures ] || sweepOptions+=("$option")
done
# The shards' last lines name their part's files, which are gone once joined:
# the count stays, the joined files are named below.
unnamed() { sed -u 's# (see [^)]*/part-[0-9]*/[a-z]*\.csv)##g' >&2; }
# -q: every argument reaches the program as it is, whatever it holds.
if ! parallel --will-cite --halt now,fail=1 -q "${remote[@]}" \
  "$batch" sweep "$data" "$plan" "$out/part-{}" --shard "{}/$shards" --allow-failures "${sweepOptions[@]}" \
  ::: "${!parts[@]}" 2> >(unnamed); then
  wait
  echo "sweep-parallel.sh: a shard failed (its message is above); what the shards did is kept in" \
    "$out/part-0 to part-$((shards - 1)): the same command with --resume goes on from there" >&2
  exit 1
fi
wait
if ! "$here/sweep-join.sh" "$out" "${parts[@]}"; then
  echo "sweep-parallel.sh: the parts are kept in $out/part-0 to part-$((shards - 1))" >&2
  exit 1
fi
rm -rf "${parts[@]}"
failed=$(($(wc -l <"$out/failures.csv") - 1))
warned=$(tail -n +2 "$out/warnings.csv" | awk -F, '$1 != "" && $1 != last { n++; last = $1 } END { print n + 0 }')
echo "sweep-parallel.sh: $shards shards joined in $out/results.csv; $failed failed" \
  "(see $out/failures.csv), $warned gave warnings (see $out/warnings.csv)" >&2
