#!/usr/bin/env bash
# Writes the Slurm jobs of a sweep into OUTDIR: a job array with one task per
# shard, a join job that starts once every task succeeded, and submit.sh
# that submits both. Nothing is submitted here.
#   scripts/sweep-slurm.sh [--shards M] [--cpus C] [--time T] [--partition P]
#                          [--batch PATH] DATAFILE PLAN.csv OUTDIR
# --shards M     array tasks (default 10); task K runs rows with row mod M = K
# --cpus C       cores per task, its sweep threads (default 8)
# --time T       each job's time limit (default 1:00:00)
# --partition P  the partition (default: the cluster's)
# --batch PATH   the quilvan-batch the nodes run (default: the one on PATH,
#                else the installed one, else build/bin of this checkout); a static
#                build (-DQUILVAN_STATIC=ON) runs on nodes of any C library
# Paths are made absolute: the nodes must see them (a shared folder).
# Then: bash OUTDIR/slurm/submit.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shards=10 cpus=8 time=1:00:00 partition=
# On PATH, else the installed one (share/quilvan/scripts is beside bin), else this checkout's.
batch=$(command -v quilvan-batch || { [ -x "$here/../../../bin/quilvan-batch" ] && echo "$here/../../../bin/quilvan-batch"; } ||
  echo "$here/../build/bin/quilvan-batch")
while [ $# -gt 0 ]; do
  case $1 in
  --shards) shards=$2; shift 2 ;;
  --cpus) cpus=$2; shift 2 ;;
  --time) time=$2; shift 2 ;;
  --partition) partition=$2; shift 2 ;;
  --batch) batch=$2; shift 2 ;;
  *) break ;;
  esac
done
if [ $# -ne 3 ]; then
  sed -n '5,15p' "$0" >&2
  exit 2
fi
for n in "$shards" "$cpus"; do
  case $n in '' | *[!0-9]* | 0) echo "sweep-slurm.sh: --shards and --cpus must be 1 or more" >&2; exit 2 ;; esac
done
data=$(realpath "$1") plan=$(realpath "$2") out=$(realpath -m "$3")
batch=$(realpath "$batch")
jobs=$out/slurm
mkdir -p "$jobs"
q() { printf '%q' "$1"; }
directives() {
  echo '#!/bin/bash'
  echo "#SBATCH --job-name=$1"
  echo "#SBATCH --time=$time"
  [ -n "$partition" ] && echo "#SBATCH --partition=$partition"
  return 0
}

{
  directives quilvan-sweep
  echo "#SBATCH --array=0-$((shards - 1))"
  echo "#SBATCH --cpus-per-task=$cpus"
  echo "#SBATCH --output=$(q "$jobs")/shard-%a.log"
  echo 'set -euo pipefail'
  echo "exec $(q "$batch") sweep $(q "$data") $(q "$plan") $(q "$out")/part-\$SLURM_ARRAY_TASK_ID \\"
  # A task whose runs failed still succeeds, so that the join runs; the
  # failed rows are in failures.csv.
  echo "  --shard \$SLURM_ARRAY_TASK_ID/$shards -j \${SLURM_CPUS_PER_TASK:-$cpus} --allow-failures"
} >"$jobs/array.sbatch"

cp "$here/sweep-join.sh" "$jobs/sweep-join.sh"
{
  directives quilvan-sweep-join
  echo "#SBATCH --output=$(q "$jobs")/join.log"
  echo 'set -euo pipefail'
  printf '%s' "$(q "$jobs/sweep-join.sh") $(q "$out")"
  for ((k = 0; k < shards; k++)); do printf ' %s' "$(q "$out/part-$k")"; done
  echo
  echo "rm -rf $(q "$out")/part-*"
} >"$jobs/join.sbatch"

{
  echo '#!/bin/bash'
  echo '# Submits the array, then the join once every task succeeded.'
  echo 'set -euo pipefail'
  echo "array=\$(sbatch --parsable $(q "$jobs/array.sbatch"))"
  echo "join=\$(sbatch --parsable --dependency=afterok:\${array%%;*} $(q "$jobs/join.sbatch"))"
  echo "echo \"array job \$array, join job \$join: results in $(q "$out")/results.csv\""
} >"$jobs/submit.sh"
chmod +x "$jobs/array.sbatch" "$jobs/join.sbatch" "$jobs/submit.sh" "$jobs/sweep-join.sh"
echo "sweep-slurm.sh: wrote $jobs; submit with: bash $(q "$jobs/submit.sh")" >&2
