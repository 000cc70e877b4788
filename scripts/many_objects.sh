#!/bin/sh
# Runs kovarin for many objects at once, one working directory per object,
# and prints a summary table.
#
#   scripts/many_objects.sh [options] TEMPLATE LIST DATADIR
#
# TEMPLATE  a kovarin.ini in which @OBJECT@ stands for the object's pattern
#           in the file with elements (line 3) and @SP3ID@ for its pattern
#           in the SP3 files (line 4); every occurrence is replaced.
# LIST      one object per line: the elements pattern and, optionally, the
#           SP3 pattern (default: P followed by the elements pattern, as in
#           the SP3 position lines, e.g. E31 -> PE31), separated by blanks.
#           Empty lines and lines starting with # are skipped.
# DATADIR   the directory with the files that TEMPLATE names (file with
#           elements, SP3 and ERP files); every file in it is linked into
#           each working directory, so the names stay short (only the
#           first 20 characters of a name in the settings file are used).
#
# Options:
#   -j JOBS     objects run at the same time (default: the number of
#               processors, at most the number of objects)
#   -o DIR      where the working directories DIR/<object>/ are made
#               (default: ./objects); an existing one is emptied first
#   -p PROGRAM  the kovarin (or tessoma) to run: a path, or a name looked
#               for on the PATH, then beside this script (an installed
#               tree), then in build/ of this tree (default: $KOVARIN, else
#               kovarin found so); the settings file is <name of PROGRAM>.ini
#   --prepare   only make the working directories (for a job array: run the
#               program in each of them, then call again with --summary)
#   --summary   only print the summary table of existing directories
#
# Each run has ORBIT_THREADS = processors / JOBS (at least 1) unless
# ORBIT_THREADS is set.  In each directory: the settings file, the report
# (kovarin.prt), console.txt, errors.txt and exit_status.  The table, also
# written to DIR/summary.txt: object, SP3 pattern, exit status, RMS of the
# fit after iteration 4 (m), number of compared epochs and the largest
# distance between predicted and observed position (m).  Exit status 0 when
# every run succeeded, 1 otherwise.
set -eu

usage() {
  sed -n '2,40s/^# \{0,1\}//p' "$0"
}

top=$(cd "$(dirname "$0")/.." && pwd)
jobs=""
root=objects
program=""
mode=all
while [ $# -gt 0 ]; do
  case $1 in
    -j) [ $# -ge 2 ] || { usage >&2; exit 2; }; jobs=$2; shift 2 ;;
    -o) [ $# -ge 2 ] || { usage >&2; exit 2; }; root=$2; shift 2 ;;
    -p) [ $# -ge 2 ] || { usage >&2; exit 2; }; program=$2; shift 2 ;;
    --prepare) mode=prepare; shift ;;
    --summary) mode=summary; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "many_objects.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || { usage >&2; exit 2; }
template=$1
list=$2
data=$3

die() { echo "many_objects.sh: $*" >&2; exit 2; }
[ -r "$template" ] || die "cannot read the template '$template'"
[ -r "$list" ] || die "cannot read the list '$list'"
[ -d "$data" ] || die "no data directory '$data'"
data=$(cd "$data" && pwd)

if [ -z "$program" ]; then
  program=${KOVARIN:-kovarin}
fi
here=$(cd "$(dirname "$0")" && pwd)
case $program in
  /*) ;;
  */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;;
  *)
    wanted=$program
    if found=$(command -v "$wanted" 2>/dev/null) && [ -x "$found" ]; then program=$found
    elif [ -x "$here/$wanted" ]; then program=$here/$wanted
    elif [ -x "$top/build/$wanted" ]; then program=$top/build/$wanted
    else die "program '$wanted' not found on the PATH, in $here or in $top/build (build it, or give -p with its path)"
    fi ;;
esac
[ "$mode" = prepare ] || [ -x "$program" ] || die "program '$program' not found (build it, or give -p)"
name=$(basename "$program")

processors=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)

# The objects: "directory elements-pattern sp3-pattern" per line.  The
# directory is the elements pattern with every character other than
# letters, digits, '.', '_' and '-' replaced by '_'.
objects=$(mktemp "${TMPDIR:-/tmp}/orbit-objects.XXXXXX")
trap 'rm -f "$objects"' EXIT
awk '
  /^[ \t]*(#|$)/ { next }
  {
    sp3 = (NF >= 2) ? $2 : "P" $1
    dir = $1
    gsub(/[^A-Za-z0-9._-]/, "_", dir)
    if (dir in seen) { printf "many_objects.sh: object %s listed twice\n", $1 > "/dev/stderr"; bad = 1 }
    seen[dir] = 1
    print dir, $1, sp3
  }
  END { exit bad }' "$list" >"$objects" || exit 2
count=$(wc -l <"$objects")
[ "$count" -gt 0 ] || die "no object in '$list'"
if [ -z "$jobs" ]; then
  jobs=$processors
  [ "$jobs" -le "$count" ] || jobs=$count
fi
case $jobs in ''|*[!0-9]*|0) die "JOBS must be a whole number from 1" ;; esac

# A text as the replacement of a sed s command with | as delimiter.
sed_text() { printf '%s\n' "$1" | sed 's/[\\&|]/\\&/g'; }

if [ "$mode" != summary ]; then
  grep -q '@OBJECT@\|@SP3ID@' "$template" ||
    echo "many_objects.sh: warning: the template holds neither @OBJECT@ nor @SP3ID@" >&2
  mkdir -p "$root"
  while read -r dir object sp3; do
    work=$root/$dir
    rm -rf "$work"
    mkdir -p "$work"
    # Every data file but what a run writes (a report or scratch file left
    # in the data directory would be overwritten through its link).
    for f in "$data"/*; do
      base=$(basename "$f")
      case $base in
        "$name.ini"|"$name.prt"|"$name.csv"|"$name.json"|"$name.sp3"|"${name}_residuals.csv"|xyz.tmp|der.tmp|\
        console.txt|errors.txt|exit_status|summary.txt) continue ;;
      esac
      [ -f "$f" ] && ln -s "$f" "$work/$base"
    done
    sed -e "s|@OBJECT@|$(sed_text "$object")|g" -e "s|@SP3ID@|$(sed_text "$sp3")|g" \
      "$template" >"$work/$name.ini"
  done <"$objects"
fi

if [ "$mode" = all ]; then
  threads=${ORBIT_THREADS:-$((processors / jobs))}
  [ "$threads" -ge 1 ] 2>/dev/null || threads=1
  echo "running $name for $count objects, $jobs at a time, ORBIT_THREADS=$threads, in $root/"
  awk '{ print $1 }' "$objects" | (cd "$root" && ORBIT_THREADS=$threads xargs -n 1 -P "$jobs" sh -c '
    cd "$1" || exit 0
    "$0" >console.txt 2>errors.txt </dev/null
    echo $? >exit_status
    echo "  $1: exit status $(cat exit_status)"' "$program")
fi

# The summary: per object the last RMS line of the report (the fit after
# its last iteration), and from the comparison lines the largest distance.
summary() {
  printf '%-20s %-12s %6s %10s %8s %14s\n' object sp3 status rms_m epochs largest_d_m
  while read -r dir object sp3; do
    work=$root/$dir
    status=$(cat "$work/exit_status" 2>/dev/null || echo '-')
    if [ ! -f "$work/$name.prt" ]; then
      printf '%-20s %-12s %6s %10s %8d %14s\n' "$object" "$sp3" "$status" - 0 -
      continue
    fi
    awk -v object="$object" -v sp3="$sp3" -v status="$status" '
      /^ iteration number/ { iteration = $3 }
      /^  RMS error in metr/ { rms = $NF; rmsiteration = iteration }
      /^ to prognoz and to compare positions in metr/ { compare = 1; next }
      compare && / m$/ && NF >= 10 {
        d = sqrt($7 * $7 + $8 * $8 + $9 * $9); ++epochs
        if (d > largest) largest = d
      }
      END {
        if (rms == "") rms = "-"
        else if (rmsiteration != 4) rms = rms "(" rmsiteration ")"
        printf "%-20s %-12s %6s %10s %8d %14s\n", object, sp3, status, rms, epochs,
               epochs ? sprintf("%.3f", largest) : "-"
      }' "$work/$name.prt"
  done <"$objects"
}
if [ "$mode" != prepare ]; then
  summary | tee "$root/summary.txt"
  failed=0
  while read -r dir object sp3; do
    status=$(cat "$root/$dir/exit_status" 2>/dev/null || echo '-')
    if [ "$status" != 0 ]; then
      failed=1
      if [ -s "$root/$dir/errors.txt" ]; then
        echo "$object: $(head -n 1 "$root/$dir/errors.txt")"
      else
        echo "$object: no run finished (exit status '$status')"
      fi
    fi
  done <"$objects"
  exit $failed
fi
echo "prepared $count working directories in $root/ (run $name in each, then --summary)"
