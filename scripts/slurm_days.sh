#!/bin/sh
# Runs many_objects.sh on a Slurm cluster: one job-array task per day, all
# objects of that day inside the task, sharing its CPUs; waits for the
# arrays, judges every task by the status files it wrote and writes the
# summary.
#
#   scripts/slurm_days.sh [options] --days FIRST LAST TEMPLATE LIST DATADIR
#   scripts/slurm_days.sh [options] --days FIRST LAST --all TEMPLATE DATADIR
#
# TEMPLATE, LIST, DATADIR as for many_objects.sh: a settings file with
# @OBJECT@/@SP3ID@ and the day's placeholders (@YEAR@, @YY@, @DOY@,
# @MONTH@, @DAY@, @GPSWEEK@, @DOW@), the objects (or --all: every object of
# the day's first fitting SP3 file), the folder of the data files.  DIR,
# TEMPLATE, LIST, DATADIR and the programs must be on a folder that every
# node sees (a shared file system).
#
# Options:
#   --days FIRST LAST  the days (YYYY-MM-DD), one array task each
#   -o DIR      the shared output folder (default ./days): DIR/<YYYY-DDD>/
#               <object>/ per run, as many_objects.sh --days makes them;
#               the runner's own files in DIR/slurm/
#   -p PROGRAM  kovarin or tessoma (as for many_objects.sh)
#   -j FITS     fits at once inside a task (default: its CPUs); each fit
#               has ORBIT_THREADS = CPUs of the task / FITS (at least 1)
#   --all, --merge FILE, --arc N, -n ERE   passed to many_objects.sh
#   --partition P      sbatch --partition
#   --cpus-per-task C  sbatch --cpus-per-task (default 1)
#   --time T           sbatch --time, the limit of one task (e.g. 30:00)
#   --throttle N       at most N tasks of an array at once (--array=...%N)
#   --sbatch ARG       one more argument for sbatch (repeatable)
#   --max-array M      indices per array (default: the cluster's
#               MaxArraySize from scontrol, else 1001); longer spans are
#               submitted as several arrays
#   --resubmit-failed  submit again only the days whose task failed or did
#               not finish in an earlier call with the same arguments
#   --poll S           seconds between looks at the queue (default 2)
#
# The verdict comes from the files each task writes, not from sbatch:
# DIR/slurm/<YYYY-DDD>.status (the exit status of the day's many_objects.sh,
# written when the task ends) and each run's exit_status.  A day without a
# status file did not finish (time limit, a node lost, cancelled; its log is
# DIR/slurm/<jobid>_<index>.out).  The failures are listed by day and
# object in DIR/slurm/failed.txt (day, object, exit status, first line of
# errors.txt); exit status 0 when every run of every day succeeded, 1
# otherwise, 2 on a usage or submission error.
set -eu

usage() {
  sed -n '2,50s/^# \{0,1\}//p' "$0"
}
die() { echo "slurm_days.sh: $*" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
many=${ORBIT_MANY_OBJECTS:-$here/many_objects.sh}
root=days
program=""
fits=""
first=""
last=""
every=no
merge=""
arc=""
names=""
partition=""
cpus=1
limit=""
throttle=""
extra=""
max_array=""
resubmit=no
poll=2
task_day=""
# Arguments given to many_objects.sh (each quoted for the shell).
quote() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
passed=""
while [ $# -gt 0 ]; do
  case $1 in
    --days) [ $# -ge 3 ] || { usage >&2; exit 2; }; first=$2; last=$3; shift 3 ;;
    -o) [ $# -ge 2 ] || { usage >&2; exit 2; }; root=$2; shift 2 ;;
    -p) [ $# -ge 2 ] || { usage >&2; exit 2; }; program=$2; shift 2 ;;
    -j) [ $# -ge 2 ] || { usage >&2; exit 2; }; fits=$2; shift 2 ;;
    --all) every=yes; shift ;;
    --merge) [ $# -ge 2 ] || { usage >&2; exit 2; }; merge=$2; shift 2 ;;
    --arc) [ $# -ge 2 ] || { usage >&2; exit 2; }; arc=$2; shift 2 ;;
    -n) [ $# -ge 2 ] || { usage >&2; exit 2; }; names=$2; shift 2 ;;
    --partition) [ $# -ge 2 ] || { usage >&2; exit 2; }; partition=$2; shift 2 ;;
    --cpus-per-task) [ $# -ge 2 ] || { usage >&2; exit 2; }; cpus=$2; shift 2 ;;
    --time) [ $# -ge 2 ] || { usage >&2; exit 2; }; limit=$2; shift 2 ;;
    --throttle) [ $# -ge 2 ] || { usage >&2; exit 2; }; throttle=$2; shift 2 ;;
    --sbatch) [ $# -ge 2 ] || { usage >&2; exit 2; }; extra="$extra $(quote "$2")"; shift 2 ;;
    --max-array) [ $# -ge 2 ] || { usage >&2; exit 2; }; max_array=$2; shift 2 ;;
    --resubmit-failed) resubmit=yes; shift ;;
    --poll) [ $# -ge 2 ] || { usage >&2; exit 2; }; poll=$2; shift 2 ;;
    --task) [ $# -ge 2 ] || { usage >&2; exit 2; }; task_day=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "slurm_days.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ "$every" = yes ]; then
  [ $# -eq 2 ] || { usage >&2; exit 2; }
  template=$1; list=""; data=$2
else
  [ $# -eq 3 ] || { usage >&2; exit 2; }
  template=$1; list=$2; data=$3
fi
[ -n "$first" ] || die "no days given (--days FIRST LAST)"
case $cpus in ''|*[!0-9]*|0) die "--cpus-per-task must be a whole number from 1" ;; esac
[ -z "$fits" ] || case $fits in *[!0-9]*|0) die "-j must be a whole number from 1" ;; esac
[ -r "$template" ] || die "cannot read the template '$template'"
[ -z "$list" ] || [ -r "$list" ] || die "cannot read the list '$list'"
[ -d "$data" ] || die "no data directory '$data'"
[ -x "$many" ] || [ -r "$many" ] || die "no many_objects.sh beside this script ($many)"
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s/%s\n' "$(pwd)" "$1" ;; esac; }
template=$(absolute "$template")
[ -z "$list" ] || list=$(absolute "$list")
data=$(cd "$data" && pwd)
mkdir -p "$root" || die "cannot make the output folder '$root'"
root=$(cd "$root" && pwd)
state=$root/slurm
mkdir -p "$state" || die "cannot make '$state'"
if [ -n "$program" ]; then
  case $program in
    /*|"") ;;
    */*) program=$(absolute "$program") ;;
  esac
fi

# Day arithmetic on the Modified Julian Date (proleptic Gregorian).
# mjd_of YYYY-MM-DD; fields_of MJD prints "YYYY-DDD YYYY-MM-DD" (the
# day's folder and its date).
mjd_of() {
  printf '%s\n' "$1" | awk -F- '
    NF != 3 || $1 !~ /^[0-9][0-9][0-9][0-9]$/ || $2 !~ /^[0-9][0-9]$/ || $3 !~ /^[0-9][0-9]$/ { exit 1 }
    {
      y = $1 + 0; m = $2 + 0; d = $3 + 0
      if (m < 1 || m > 12 || d < 1 || d > 31) exit 1
      a = int((14 - m) / 12); yy = y + 4800 - a; mm = m + 12 * a - 3
      jdn = d + int((153 * mm + 2) / 5) + 365 * yy + int(yy / 4) - int(yy / 100) + int(yy / 400) - 32045
      print jdn - 2400001
    }'
}
fields_of() {
  awk -v mjd="$1" 'function jdn(y, m, d,   a, yy, mm) {
      a = int((14 - m) / 12); yy = y + 4800 - a; mm = m + 12 * a - 3
      return d + int((153 * mm + 2) / 5) + 365 * yy + int(yy / 4) - int(yy / 100) + int(yy / 400) - 32045
    }
    BEGIN {
      a = mjd + 2400001 + 32044; b = int((4 * a + 3) / 146097); c = a - int(146097 * b / 4)
      d = int((4 * c + 3) / 1461); e = c - int(1461 * d / 4); m = int((5 * e + 2) / 153)
      day = e - int((153 * m + 2) / 5) + 1; month = m + 3 - 12 * int(m / 10); year = 100 * b + d - 4800 + int(m / 10)
      doy = mjd + 2400001 - jdn(year, 1, 1) + 1
      printf "%04d-%03d %04d-%02d-%02d\n", year, doy, year, month, day
    }'
}

# A date is valid when it comes back from its day number unchanged.
valid_mjd() { mjd=$(mjd_of "$1") && [ "$(fields_of "$mjd" | awk '{ print $2 }')" = "$1" ] && echo "$mjd"; }
first_mjd=$(valid_mjd "$first") || die "the first day '$first' is not a date YYYY-MM-DD"
last_mjd=$(valid_mjd "$last") || die "the last day '$last' is not a date YYYY-MM-DD"
[ "$first_mjd" -le "$last_mjd" ] || die "the last day $last is before the first $first"

# The days, one line each: index (from 0), folder name, date.
days=$state/days.txt
if [ -z "$task_day" ]; then
  : >"$days.tmp" || die "cannot write '$days.tmp'"
  i=0; mjd=$first_mjd
  while [ "$mjd" -le "$last_mjd" ]; do
    set -- $(fields_of "$mjd")
    echo "$i $1 $2" >>"$days.tmp"
    i=$((i + 1)); mjd=$((mjd + 1))
  done
  mv "$days.tmp" "$days"
fi

# The options common to every call of many_objects.sh.
common() {
  [ -z "$program" ] || printf ' -p %s' "$(quote "$program")"
  [ -z "$names" ] || printf ' -n %s' "$(quote "$names")"
  [ -z "$merge" ] || printf ' --merge %s' "$(quote "$merge")"
  [ -z "$arc" ] || printf ' --arc %s' "$(quote "$arc")"
  [ "$every" = no ] || printf ' --all'
}
positional() {
  printf ' %s' "$(quote "$template")"
  [ -z "$list" ] || printf ' %s' "$(quote "$list")"
  printf ' %s' "$(quote "$data")"
}

# One day's runs, DIR/<YYYY-DDD>/<object>/, and that day's summary.
run_day() { # DATE FITS THREADS
  eval "ORBIT_THREADS=$3 sh $(quote "$many") -o $(quote "$root") -j $2 $(common) --day $1 $(positional)"
}

# In an array task: run the day, then record its exit status.
if [ -n "$task_day" ]; then
  line=$(awk -v d="$task_day" '$3 == d' "$days")
  [ -n "$line" ] || die "the day $task_day is not in $days"
  set -- $line
  folder=$2
  rm -f "$state/$folder.status"
  have=${SLURM_CPUS_PER_TASK:-$cpus}
  [ -n "$fits" ] || fits=$have
  threads=$((have / fits)); [ "$threads" -ge 1 ] || threads=1
  echo "day $task_day ($folder) on $(hostname): $fits fits at once, ORBIT_THREADS=$threads"
  rc=0
  run_day "$task_day" "$fits" "$threads" || rc=$?
  echo "$rc" >"$state/$folder.status.tmp" && mv "$state/$folder.status.tmp" "$state/$folder.status"
  exit "$rc"
fi

command -v sbatch >/dev/null 2>&1 || die "sbatch not found (Slurm's client commands are needed on this machine)"
if [ -z "$max_array" ]; then
  max_array=$(scontrol show config 2>/dev/null | awk '$1 == "MaxArraySize" { print $3 }')
  [ -n "$max_array" ] || max_array=1001
fi
case $max_array in ''|*[!0-9]*|0) die "--max-array must be a whole number from 1" ;; esac

# The days whose outcome is not a success: no status file, a status other
# than 0, or a run folder without exit status 0.  Lines "index folder date".
failed_days() {
  while read -r i folder date; do
    status=$(cat "$state/$folder.status" 2>/dev/null || echo -)
    bad=no
    if [ "$status" != 0 ]; then bad=yes
    else
      for s in "$root/$folder"/*/exit_status; do
        [ -f "$s" ] || continue
        [ "$(cat "$s")" = 0 ] || { bad=yes; break; }
      done
    fi
    [ "$bad" = no ] || echo "$i $folder $date"
  done <"$days"
}

# The task script: the day of its index, then this script in task mode.
task=$state/task.sh
{
  echo '#!/bin/sh'
  echo '# One day of the constellation: the array index plus the offset of its'
  echo '# array (ORBIT_DAY_OFFSET) is the line of days.txt (from 0).'
  echo "line=\$((\${ORBIT_DAY_OFFSET:-0} + SLURM_ARRAY_TASK_ID))"
  echo "day=\$(awk -v i=\"\$line\" '\$1 == i { print \$3 }' $(quote "$days"))"
  echo "[ -n \"\$day\" ] || { echo \"no day at index \$line\" >&2; exit 2; }"
  printf 'exec sh %s --task "$day" --days %s %s -o %s --cpus-per-task %s' \
    "$(quote "$self")" "$first" "$last" "$(quote "$root")" "$cpus"
  [ -z "$fits" ] || printf ' -j %s' "$fits"
  printf '%s' "$(common)"
  printf '%s\n' "$(positional)"
} >"$task" || die "cannot write '$task'"

if [ "$resubmit" = yes ]; then
  failed_days >"$state/submit.txt"
  [ -s "$state/submit.txt" ] || { echo "no failed day to submit again"; }
else
  cp "$days" "$state/submit.txt"
fi

# Submit: the day of index i goes into array number i / M with index i % M.
jobs=""
if [ -s "$state/submit.txt" ]; then
  for chunk in $(awk -v m="$max_array" '{ print int($1 / m) }' "$state/submit.txt" | sort -n -u); do
    indices=$(awk -v m="$max_array" -v c="$chunk" 'int($1 / m) == c { printf "%s%d", sep, $1 % m; sep = "," }' "$state/submit.txt")
    while read -r i folder date; do
      [ "$((i / max_array))" -eq "$chunk" ] || continue
      rm -f "$state/$folder.status"
    done <"$state/submit.txt"
    array=$indices
    [ -z "$throttle" ] || array="$array%$throttle"
    cmd="sbatch --parsable --job-name=orbit-days --array=$array --cpus-per-task=$cpus"
    cmd="$cmd --export=ALL,ORBIT_DAY_OFFSET=$((chunk * max_array)) --output=$(quote "$state/%A_%a.out")"
    [ -z "$partition" ] || cmd="$cmd --partition=$(quote "$partition")"
    [ -z "$limit" ] || cmd="$cmd --time=$(quote "$limit")"
    cmd="$cmd $extra $(quote "$task")"
    id=$(eval "$cmd") || die "sbatch refused the array of days $indices (offset $((chunk * max_array)))"
    id=${id%%;*}
    echo "submitted job $id: array $array (days from index $((chunk * max_array)))"
    jobs="$jobs $id"
  done
fi

# Wait until no task of these arrays is pending or running.
for id in $jobs; do
  while [ -n "$(squeue -h -j "$id" -o %i 2>/dev/null)" ]; do sleep "$poll"; done
done

# The summaries over all days (many_objects.sh --summary), then the verdict.
eval "sh $(quote "$many") -o $(quote "$root") $(common) --summary --days $first $last $(positional)" \
  >"$state/summary.log" 2>&1 || true
[ ! -s "$root/summary.txt" ] || cat "$root/summary.txt"

: >"$state/failed.txt"
failed_days | while read -r i folder date; do
  status=$(cat "$state/$folder.status" 2>/dev/null || echo -)
  listed=no
  for s in "$root/$folder"/*/exit_status; do
    [ -f "$s" ] || continue
    run=$(dirname "$s")
    code=$(cat "$s")
    [ "$code" != 0 ] || continue
    reason=$(head -n 1 "$run/errors.txt" 2>/dev/null || true)
    echo "$date $(basename "$run") $code ${reason:-no error line}"
    listed=yes
  done
  if [ "$listed" = no ]; then
    if [ "$status" = - ]; then
      echo "$date - - the task did not finish (no $folder.status; see its log $state/*_$((i % max_array)).out)"
    else
      echo "$date - $status many_objects.sh failed (see the task's log $state/*_$((i % max_array)).out)"
    fi
  fi
done >"$state/failed.txt"
if [ -s "$state/failed.txt" ]; then
  echo "failed (day, object, exit status, reason), also in $state/failed.txt:"
  cat "$state/failed.txt"
  echo "submit these days again with --resubmit-failed and the same arguments"
  exit 1
fi
echo "every run of $(wc -l <"$days") days succeeded"
