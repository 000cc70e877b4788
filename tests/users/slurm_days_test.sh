#!/bin/sh
# scripts/slurm_days.sh on a Slurm cluster of two nodes started here on the
# loopback (munged, slurmctld, slurmd -N n1 and -N n2 of Debian's
# multiple-slurmd build): the bundled example's two days 2020-03-01 and
# 03-02 for E31 and a renamed copy E32, one array task per day, each array
# of one index (--max-array 1, as a span longer than the cluster's limit).
# The second day's SP3 file is missing at first, so its task fails; the
# failure is listed by day and object, and --resubmit-failed runs that day
# alone.  The runs must give the reports of many_objects.sh run here.
# Every daemon is stopped by its pid, also on failure.
# Needs root and Debian slurm-wlm and munge (.ci/run installs them): exit
# status 77 (skipped) without them.
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
skip() { echo "SKIP: $*"; exit 77; }
for tool in slurmctld slurmd sbatch squeue sinfo scontrol munged mungekey runuser; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] ||
    skip "$tool not found (Debian: apt-get install slurm-wlm munge)"
done
[ "$(id -u)" -eq 0 ] || skip "the test cluster runs its daemons as root"
PATH=$PATH:/usr/sbin
fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-slurm.XXXXXX")
chmod 755 "$scratch"
stop() {
  # Jobs first (their steps belong to the slurmd), then the daemons by pid.
  [ -f "$scratch/slurmctld.pid" ] && scancel --quiet --partition=test >/dev/null 2>&1 || true
  for pidfile in "$scratch"/slurmd.n1.pid "$scratch"/slurmd.n2.pid "$scratch"/slurmctld.pid "$scratch"/munge/munged.pid; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || continue
    n=0
    while kill -0 "$pid" 2>/dev/null && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
    kill -9 "$pid" 2>/dev/null || true
  done
}
finish() {
  status=$?
  stop
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$scratch"/slurmctld.log "$scratch"/slurmd.n1.log; do
      [ -f "$log" ] && { echo "--- last lines of $log"; tail -n 15 "$log"; }
    done
  fi
  [ -n "${ORBIT_KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM

# munged as the munge user, its key, socket and log in a folder it owns.
m=$scratch/munge
mkdir "$m"
chown munge: "$m" 2>/dev/null || skip "no munge user (Debian: apt-get install munge)"
chmod 755 "$m"
runuser -u munge -- mungekey --create --keyfile="$m/munge.key" >/dev/null
runuser -u munge -- munged --socket="$m/munge.socket" --key-file="$m/munge.key" \
  --pid-file="$m/munged.pid" --log-file="$m/munged.log" --seed-file="$m/munged.seed"

# The cluster: its controller and two nodes of 2 CPUs on the loopback.
host=$(hostname)
base=$((20000 + $$ % 20000))
conf=$scratch/slurm.conf
mkdir -p "$scratch/state" "$scratch/spool"
cat >"$conf" <<END
ClusterName=orbittest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$base
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$m/munge.socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool/%n
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.%n.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.%n.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/linux
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$scratch/jobcomp.txt
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
MpiDefault=none
MinJobAge=300
NodeName=n1 NodeHostname=$host NodeAddr=127.0.0.1 Port=$((base + 1)) CPUs=2 State=UNKNOWN
NodeName=n2 NodeHostname=$host NodeAddr=127.0.0.1 Port=$((base + 2)) CPUs=2 State=UNKNOWN
PartitionName=test Nodes=n1,n2 Default=YES MaxTime=INFINITE State=UP
END
export SLURM_CONF="$conf"
slurmctld -f "$conf"
slurmd -f "$conf" -N n1
slurmd -f "$conf" -N n2
n=0
until [ "$(sinfo -h -o %T 2>/dev/null | sort -u)" = idle ]; do
  n=$((n + 1))
  [ $n -le 150 ] || fail "the nodes are not idle after 15 s: $(sinfo -h -o '%N %T' 2>&1)"
  sleep 0.1
done

# The data: E32 beside E31, as in many_objects_test; the template names
# each day's SP3 file by its placeholder and compares with the same day.
data=$scratch/data
mkdir "$data"
cp "$ORBIT_SOURCE_DIR"/examples/exm0301.erp "$data/"
{ cat "$ORBIT_SOURCE_DIR/examples/elements.txt"; sed '1s/E31/E32/' "$ORBIT_SOURCE_DIR/examples/elements.txt"; } \
  >"$data/elements.txt"
for f in exm0301.sp3 exm0302.sp3; do
  awk '{ print } /^PE31/ { sub(/^PE31/, "PE32"); print }' "$ORBIT_SOURCE_DIR/examples/$f" >"$scratch/$f"
done
cp "$scratch/exm0301.sp3" "$data/"
sed -e '3s/.*/@OBJECT@/' -e '4s/.*/@SP3ID@/' -e 's/^exm030[12]\.sp3/exm03@DAY@.sp3/' \
  "$ORBIT_SOURCE_DIR/examples/kovarin.ini" >"$scratch/template.ini"
printf 'E31\nE32\n' >"$scratch/objects.txt"

runner=$ORBIT_SOURCE_DIR/scripts/slurm_days.sh
many=${ORBIT_MANY_OBJECTS:-$ORBIT_SOURCE_DIR/scripts/many_objects.sh}
out=$scratch/runs
status=0
sh "$runner" --days 2020-03-01 2020-03-02 -o "$out" -p "$ORBIT_BINARY_DIR/kovarin" --cpus-per-task 2 \
  --max-array 1 --poll 0.2 "$scratch/template.ini" "$scratch/objects.txt" "$data" >"$scratch/first.txt" 2>&1 ||
  status=$?
cat "$scratch/first.txt"
[ "$status" -eq 1 ] || fail "exit status $status with a failed day, not 1"
[ "$(grep -c '^submitted job' "$scratch/first.txt")" -eq 2 ] || fail "not two arrays of one index each"
# The failed day, by day and object; the other day not listed.
for object in E31 E32; do
  grep -q "^2020-03-02 $object [1-9][0-9]* kovarin: .*exm0302.sp3" "$out/slurm/failed.txt" ||
    fail "no line of 2020-03-02 $object with its reason in failed.txt"
done
grep -q '^2020-03-01' "$out/slurm/failed.txt" && fail "the day that succeeded is listed as failed"
[ "$(cat "$out/slurm/2020-061.status")" = 0 ] || fail "the first day's task status"
ls -i "$out"/2020-061/E31/exit_status >"$scratch/first-day.txt"

# The file arrives; only the failed day runs again.
cp "$scratch/exm0302.sp3" "$data/"
status=0
sh "$runner" --resubmit-failed --days 2020-03-01 2020-03-02 -o "$out" -p "$ORBIT_BINARY_DIR/kovarin" \
  --cpus-per-task 2 --max-array 1 --poll 0.2 "$scratch/template.ini" "$scratch/objects.txt" "$data" \
  >"$scratch/again.txt" 2>&1 || status=$?
cat "$scratch/again.txt"
[ "$status" -eq 0 ] || fail "exit status $status after the resubmission, not 0"
[ "$(grep -c '^submitted job' "$scratch/again.txt")" -eq 1 ] || fail "not one array for the one failed day"
grep -q 'days from index 1' "$scratch/again.txt" || fail "the resubmitted array is not the second day's"
ls -i "$out"/2020-061/E31/exit_status | cmp -s - "$scratch/first-day.txt" || fail "the first day ran again"
[ ! -s "$out/slurm/failed.txt" ] || fail "failed.txt still lists: $(cat "$out/slurm/failed.txt")"

# The same reports as many_objects.sh run here on each day's settings.
for day in 01 02; do
  folder=2020-0$((60 + ${day#0}))
  sed "s/@DAY@/$day/g" "$scratch/template.ini" >"$scratch/local$day.ini"
  sh "$many" -j 2 -o "$scratch/local$day" -p "$ORBIT_BINARY_DIR/kovarin" \
    "$scratch/local$day.ini" "$scratch/objects.txt" "$data" >/dev/null
  for object in E31 E32; do
    cmp -s "$scratch/local$day/$object/kovarin.prt" "$out/$folder/$object/kovarin.prt" ||
      fail "the report of $object on 2020-03-$day differs from the local run's"
    [ "$(cat "$out/$folder/$object/exit_status")" = 0 ] || fail "$object on 2020-03-$day: exit status"
  done
  # The summary over the days: many_objects.sh's summary.csv when it makes
  # one, else the runner's table of the days' summary.txt.
  grep -q "^$folder,E31," "$out/summary.csv" 2>/dev/null || grep -q "^$folder E31 " "$out/summary.txt" 2>/dev/null ||
    fail "no summary row of E31 on $folder"
done
echo "slurm days test passed"
