#!/usr/bin/env bash
# Writes the Slurm jobs of a sweep into OUTDIR: a job array with one task per
# shard, a join job that starts once every task succeeded, a report job that
# starts instead when a task failed and says so in join.log, and submit.sh
# that submits them. Nothing is submitted here. The plan and the data file
# are checked first (quilvan-batch sweep --check): one it refuses is refused
# here, and nothing is written.
#   scripts/sweep-slurm.sh [--shards M] [--cpus C] [--time T] [--partition P]
#                          [--batch PATH] [--resume] DATAFILE PLAN.csv OUTDIR
# --shards M     array tasks (default 10); task K runs rows with row mod M = K
# --cpus C       cores per task, its sweep threads (default 8)
# --time T       each job's time limit (default 1:00:00)
# --partition P  the partition (default: the cluster's)
# --batch PATH   the quilvan-batch the nodes run (default: the one on PATH,
#                else the installed one, else build/bin of this checkout); a static
#                build (-DQUILVAN_STATIC=ON) runs on nodes of any C library
# --resume       each task goes on from the runs that an earlier submission
#                of the same sweep left in its part (a task that was
#                preempted or ran out of time); see sweep --resume
# Paths are made absolute: the nodes must see them (a shared folder).
# Then: bash OUTDIR/slurm/submit.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shards=10 cpus=8 time=1:00:00 partition= resume=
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
  --resume) resume=" --resume"; shift ;;
  *) break ;;
  esac
done
if [ $# -ne 3 ]; then
  sed -n '9,22p' "$0" >&2
  exit 2
fi
for n in "$shards" "$cpus"; do
  case $n in '' | *[!0-9]* | 0) echo "sweep-slurm.sh: --shards and --cpus must be 1 or more" >&2; exit 2 ;; esac
done
data=$(realpath "$1") plan=$(realpath "$2") out=$(realpath -m "$3")
batch=$(realpath "$batch")
# All tasks would fail alike on a plan the program refuses, and the join would
# wait for them: it is refused before anything is written.
if ! "$batch" sweep --check "$data" "$plan" "$out"; then
  echo "sweep-slurm.sh: nothing written, nothing to submit" >&2
  exit 2
fi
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
  echo "  --shard \$SLURM_ARRAY_TASK_ID/$shards -j \${SLURM_CPUS_PER_TASK:-$cpus} --allow-failures$resume"
} >"$jobs/array.sbatch"

cp "$here/sweep-join.sh" "$jobs/sweep-join.sh"
{
  directives quilvan-sweep-join
  echo "#SBATCH --output=$(q "$jobs")/join.log"
  # A failed task makes the dependency one that can never be met: the job
  # then ends instead of waiting for ever, and failed.sbatch reports.
  echo "#SBATCH --kill-on-invalid-dep=yes"
  echo 'set -euo pipefail'
  printf '%s' "$(q "$jobs/sweep-join.sh") $(q "$out")"
  for ((k = 0; k < shards; k++)); do printf ' %s' "$(q "$out/part-$k")"; done
  echo
  echo "rm -rf $(q "$out")/part-*"
} >"$jobs/join.sbatch"

# Started by Slurm only when a task failed (the join is then cancelled): it
# says so where the join would have written.
{
  directives quilvan-sweep-failed
  echo "#SBATCH --output=$(q "$jobs")/join.log"
  echo "#SBATCH --kill-on-invalid-dep=yes"
  echo "echo \"sweep-slurm: a task of array job \${1:-?} failed, so the parts were not joined:\""
  echo "for ((k = 0; k < $shards; k++)); do"
  echo "  if [ -f $(q "$out")/part-\$k/sweep.txt ] && [ -f $(q "$out")/part-\$k/results.csv ]; then"
  echo "    echo \"  shard \$k/$shards: done\""
  echo "  else"
  echo "    echo \"  shard \$k/$shards: not done; its log $(q "$jobs")/shard-\$k.log ends:\""
  echo "    tail -n 3 $(q "$jobs")/shard-\$k.log 2>/dev/null | sed 's/^/    /'"
  echo "  fi"
  echo "done"
  echo "echo \"Mend what the logs say, then submit again: bash $(q "$jobs/submit.sh")\""
  echo "exit 1"
} >"$jobs/failed.sbatch"

{
  echo '#!/bin/bash'
  echo '# Submits the array, then the join once every task succeeded; when a'
  echo '# task fails, the join is cancelled and the report says so in join.log.'
  echo 'set -euo pipefail'
  echo "array=\$(sbatch --parsable $(q "$jobs/array.sbatch"))"
  echo "join=\$(sbatch --parsable --dependency=afterok:\${array%%;*} $(q "$jobs/join.sbatch"))"
  echo "report=\$(sbatch --parsable --dependency=afternotok:\${array%%;*} $(q "$jobs/failed.sbatch") \"\${array%%;*}\")"
  echo "echo \"array job \$array, join job \$join (report job \$report): results in $(q "$out")/results.csv\""
} >"$jobs/submit.sh"
chmod +x "$jobs/array.sbatch" "$jobs/join.sbatch" "$jobs/failed.sbatch" "$jobs/submit.sh" "$jobs/sweep-join.sh"
echo "sweep-slurm.sh: wrote $jobs; submit with: bash $(q "$jobs/submit.sh")" >&2
