#!/usr/bin/env bash
# Runs a small sweep as a Slurm job array on a single-node cluster made on
# this machine (Debian's slurm-wlm, munge on localhost) and checks that the
# joined parts equal a single sweep, and that an array with a failed task
# ends its join job with a report in join.log instead of leaving it waiting. Root only; a few minutes. Installs
# slurm-wlm and munge, creates a munge key if there is none, and runs the
# daemons from a configuration in FOLDER (SLURM_CONF), stopping them at the
# end; /etc/slurm is not touched.
#   scripts/slurm-local-check.sh [FOLDER]   (default /tmp/quilvan-slurm-check)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-/tmp/quilvan-slurm-check}")
if [ "$(id -u)" -ne 0 ]; then
  echo "slurm-local-check.sh: run as root (the Slurm and munge daemons need it)" >&2
  exit 1
fi
batch=$root/build/bin/quilvan-batch
[ -x "$batch" ] || "$root/scripts/build.sh"
command -v slurmctld >/dev/null && command -v munged >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends slurm-wlm munge

rm -rf "$work"
mkdir -p "$work/state" "$work/spool" "$work/log"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop EXIT

# munge: the key and the socket folder as Debian's service would make them.
if [ ! -s /etc/munge/munge.key ]; then
  if command -v mungekey >/dev/null; then
    mungekey --create --keyfile=/etc/munge/munge.key
  else
    dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 status=none
  fi
fi
chown munge:munge /etc/munge/munge.key && chmod 400 /etc/munge/munge.key
mkdir -p /run/munge /var/log/munge /var/lib/munge && chown munge:munge /run/munge /var/log/munge /var/lib/munge
if ! munge -n </dev/null >/dev/null 2>&1; then
  runuser -u munge -- /usr/sbin/munged
  sleep 1
  pids+=("$(cat /run/munge/munged.pid)")
fi
munge -n </dev/null | unmunge >/dev/null

host=$(hostname -s)
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<CONF
ClusterName=quilvan-check
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=check Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -c -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
sleep 2
pids+=("$(cat "$work/slurmctld.pid")" "$(cat "$work/slurmd.pid")")
for _ in $(seq 60); do
  sinfo -h -o %t 2>/dev/null | grep -q idle && break
  sleep 1
done
sinfo -h -o %t | grep -q idle || { echo "slurm-local-check.sh: the node did not come up (see $work/log)" >&2; exit 1; }

# Twelve runs, one the engine refuses, in four shards.
data=$root/build/bin/default.in
plan=$work/plan.csv
{
  echo "Slope,SatConductivity[2],LeafLength"
  for k in $(seq 12); do echo "$((k * 2)),$((k == 7 ? -5 : 20 + k)),$((1 + k % 4))"; done
} >"$plan"
"$batch" sweep "$data" "$plan" "$work/single" -j 2 --allow-failures 2>/dev/null
"$root/scripts/sweep-slurm.sh" --shards 4 --cpus 1 --time 0:10:00 --batch "$batch" "$data" "$plan" "$work/cluster"
bash "$work/cluster/slurm/submit.sh"
settle() {
  for _ in $(seq 300); do
    [ -z "$(squeue -h 2>/dev/null)" ] && return 0
    sleep 1
  done
  echo "slurm-local-check.sh: jobs still queued after 5 minutes: $(squeue -h)" >&2
  exit 1
}
settle
for name in results.csv failures.csv warnings.csv sweep.txt; do
  if ! cmp "$work/single/$name" "$work/cluster/$name"; then
    echo "slurm-local-check.sh: the joined $name differs from the single sweep's (logs: $work/cluster/slurm)" >&2
    exit 1
  fi
done
echo "slurm-local-check.sh: 4 array tasks and the join equal the single sweep ($work/cluster)"

# Task 1 cannot make its part a folder: the join must end, not wait, and
# join.log say which shard failed.
"$root/scripts/sweep-slurm.sh" --shards 4 --cpus 1 --time 0:10:00 --batch "$batch" "$data" "$plan" "$work/failed"
echo "not a folder" >"$work/failed/part-1"
bash "$work/failed/slurm/submit.sh"
settle
if [ -e "$work/failed/results.csv" ] || ! grep -q "shard 1/4: not done" "$work/failed/slurm/join.log"; then
  echo "slurm-local-check.sh: a failed task did not end in a report in $work/failed/slurm/join.log" >&2
  exit 1
fi
echo "slurm-local-check.sh: a failed task ends the join with a report in join.log ($work/failed)"
