#!/bin/sh
# Runs kovarin (or tessoma) for many objects at once, one working directory
# per object, and writes a summary table; for a constellation, every object
# of an SP3 file, a merged SP3 product, and days made from one template.
#
#   scripts/many_objects.sh [options] TEMPLATE LIST DATADIR
#   scripts/many_objects.sh [options] --all TEMPLATE DATADIR
#
# TEMPLATE  a kovarin.ini in which @OBJECT@ stands for the object's pattern
#           in the file with elements (line 3) and @SP3ID@ for its pattern
#           in the SP3 files (line 4); every occurrence is replaced.
# LIST      one object per line: the elements pattern and, optionally, the
#           SP3 pattern (default: P followed by the elements pattern, as in
#           the SP3 position lines, e.g. E31 -> PE31), separated by blanks.
#           Empty lines and lines starting with # are skipped.  A name must
#           be of the SP3 form (a capital system letter and two digits,
#           E31; the SP3 pattern PE31 or E31) or match -n ERE, and hold
#           only letters, digits, '_', '-', '.', '+' (no '..', at most 20
#           characters); any other line is refused, naming it.
# DATADIR   the directory with the files that TEMPLATE names (file with
#           elements, SP3 and ERP files); every file in it is linked into
#           each working directory (with --days only the files that the
#           day's settings name), so the names stay short (only the first
#           20 characters of a name in the settings file are used).
#
# Options:
#   -j JOBS     objects run at the same time (default: the number of
#               processors, at most the number of runs)
#   -o DIR      where the working directories DIR/<object>/ are made
#               (default: ./objects); an existing one is emptied first
#   -p PROGRAM  the kovarin (or tessoma) to run: a path, or a name looked
#               for on the PATH, then beside this script (an installed
#               tree), then in build/ of this tree (default: $KOVARIN, else
#               kovarin found so); the settings file is <name of PROGRAM>.ini
#   -n ERE      also take object names that match this extended regular
#               expression as a whole (e.g. 'GSAT[0-9]{4}')
#   --all       every object of the first fitting SP3 file of TEMPLATE (the
#               names of its + lines) instead of LIST
#   --merge FILE  after tessoma runs, one SP3-d file of every object's
#               table, DIR/FILE (DIR/<YYYY-DDD>/FILE with --days); objects
#               whose run failed are left out and named
#   --days FIRST LAST  one run of every object per day, FIRST to LAST
#               (YYYY-MM-DD), from TEMPLATE with the day's placeholders
#               (below); the runs in DIR/<YYYY-DDD>/<object>/
#   --day DAY   the same for the one day DAY (one task of a job array: it
#               writes the day's summary, not DIR/summary.csv)
#   --arc N     with --days: fit N days around each day (N odd): the pair of
#               lines of the first fitting file (lines 6-7, count 1 on line
#               5) is written for each day from (N-1)/2 before to (N-1)/2
#               after it, the count becomes N; the grids stay the day's
#   --prepare   only make the working directories (for a job array: run the
#               program in each of them, then call again with --summary)
#   --summary   only write the summaries (and merged files) of existing
#               directories
#
# Placeholders of a day in TEMPLATE: @YEAR@ (4 digits), @YY@, @DOY@ (day of
# year, 3 digits), @MONTH@, @DAY@ (2 digits), @GPSWEEK@ (4 digits), @DOW@
# (GPS day of week 0-6); @NAME+K@ and @NAME-K@ are the field of the day K
# days after or before it (@GPSWEEK-1@@DOW-1@ names the day before, across
# week ends).  E.g. tum@GPSWEEK@@DOW@.sp3, igs@GPSWEEK@7.erp.
#
# Each run has ORBIT_THREADS = processors / JOBS (at least 1) unless
# ORBIT_THREADS is set.  In each directory: the settings file, the report,
# console.txt, errors.txt and exit_status.  The summary (DIR/summary.csv and
# its human form DIR/summary.txt, per day with --days and over all days in
# DIR/summary.csv) is made from each run's JSON summary by orbit_products:
# object, SP3 pattern, exit status, fit RMS after the last iteration (m),
# epochs, largest and RMS 3-D difference (m), radial, along- and cross-track
# RMS (m), predicted deviation (m), edited epochs, model, comparison file;
# one row per comparison file (tessoma: one row per object, its table, and
# summary.txt without the comparison columns).  With --days and tessoma, DIR/boundaries.csv
# holds the day-boundary discontinuity of consecutive days.  Exit status 0
# when every run succeeded, 1 otherwise.
set -eu

usage() {
  sed -n '2,76s/^# \{0,1\}//p' "$0"
}

top=$(cd "$(dirname "$0")/.." && pwd)
here=$(cd "$(dirname "$0")" && pwd)
jobs=""
root=objects
program=""
mode=all
every=no
merge=""
first_day=""
last_day=""
single_day=no
arc=1
names_rule=""
while [ $# -gt 0 ]; do
  case $1 in
    -j) [ $# -ge 2 ] || { usage >&2; exit 2; }; jobs=$2; shift 2 ;;
    -o) [ $# -ge 2 ] || { usage >&2; exit 2; }; root=$2; shift 2 ;;
    -p) [ $# -ge 2 ] || { usage >&2; exit 2; }; program=$2; shift 2 ;;
    -n) [ $# -ge 2 ] || { usage >&2; exit 2; }; names_rule=$2; shift 2 ;;
    --all) every=yes; shift ;;
    --merge) [ $# -ge 2 ] || { usage >&2; exit 2; }; merge=$2; shift 2 ;;
    --days) [ $# -ge 3 ] || { usage >&2; exit 2; }; first_day=$2; last_day=$3; shift 3 ;;
    --day) [ $# -ge 2 ] || { usage >&2; exit 2; }; first_day=$2; last_day=$2; single_day=yes; shift 2 ;;
    --arc) [ $# -ge 2 ] || { usage >&2; exit 2; }; arc=$2; shift 2 ;;
    --prepare) mode=prepare; shift ;;
    --summary) mode=summary; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "many_objects.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
die() { echo "many_objects.sh: $*" >&2; exit 2; }
if [ "$every" = yes ]; then
  [ $# -eq 2 ] || { usage >&2; exit 2; }
  template=$1
  list=""
  data=$2
else
  [ $# -eq 3 ] || { usage >&2; exit 2; }
  template=$1
  list=$2
  data=$3
  [ -r "$list" ] || die "cannot read the list '$list'"
fi
[ -r "$template" ] || die "cannot read the template '$template'"
[ -d "$data" ] || die "no data directory '$data'"
data=$(cd "$data" && pwd)
[ "$arc" = 1 ] || [ -n "$first_day" ] || die "--arc needs --days (or --day)"

if [ -z "$program" ]; then
  program=${KOVARIN:-kovarin}
fi
# A program by name: on the PATH, beside this script, in build/ of the tree.
find_program() {
  if found=$(command -v "$1" 2>/dev/null) && [ -x "$found" ]; then echo "$found"
  elif [ -x "$here/$1" ]; then echo "$here/$1"
  elif [ -x "$top/build/$1" ]; then echo "$top/build/$1"
  else return 1
  fi
}
case $program in
  /*) ;;
  */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;;
  *)
    wanted=$program
    program=$(find_program "$wanted") ||
      die "program '$wanted' not found on the PATH, in $here or in $top/build (build it, or give -p with its path)" ;;
esac
[ "$mode" = prepare ] || [ -x "$program" ] || die "program '$program' not found (build it, or give -p)"
name=$(basename "$program")
[ -z "$merge" ] || [ "$name" = tessoma ] || die "--merge needs the tables of tessoma (-p tessoma)"
case $merge in */*|.*) die "--merge FILE is a plain file name, written into $root" ;; esac

# The products program: beside the program run, then as a program by name
# (ORBIT_PRODUCTS: its path).
if [ -n "${ORBIT_PRODUCTS:-}" ]; then products=$ORBIT_PRODUCTS
elif [ -x "$(dirname "$program")/orbit_products" ]; then products=$(dirname "$program")/orbit_products
else products=$(find_program orbit_products) ||
  die "orbit_products not found beside $program, on the PATH, in $here or in $top/build (build it)"
fi

processors=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-objects.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The days: "date folder" per line; without days one line "- ." (the runs
# directly in DIR).
if [ -n "$first_day" ]; then
  "$products" days "$first_day" "$last_day" >"$scratch/days" || exit 2
else
  echo "- ." >"$scratch/days"
fi

# The settings of a day and its objects ("folder object sp3-pattern").
failed_days=0
: >"$scratch/runs"
while read -r date folder; do
  key=$(echo "$folder" | tr . _)
  settings=$scratch/$key.ini
  if [ "$date" = - ]; then
    cp "$template" "$settings"
  else
    "$products" fill --arc "$arc" "$date" "$template" >"$settings" || exit 2
  fi
  rule=""
  [ -z "$names_rule" ] || rule="-n"
  if [ "$every" = yes ]; then
    sp3=$(sed -n '6p' "$settings" | tr -d '\r' | sed 's/^[[:blank:]]*//' | cut -c 1-20 | sed 's/[[:blank:]]*$//')
    [ -n "$sp3" ] || die "the template has no first fitting SP3 file on line 6"
    if ! "$products" names ${rule:+"$rule" "$names_rule"} "$data/$sp3" >"$scratch/$key.objects"; then
      [ "$date" != - ] || exit 2
      echo "many_objects.sh: day $date: no objects (above); the day is left out" >&2
      failed_days=1
      continue
    fi
  else
    "$products" objects ${rule:+"$rule" "$names_rule"} "$list" >"$scratch/$key.objects" || exit 2
  fi
  echo "$date $folder" >>"$scratch/days.ok"
  while read -r dir object sp3; do echo "$folder/$dir"; done <"$scratch/$key.objects" >>"$scratch/runs"
done <"$scratch/days"
[ -s "$scratch/days.ok" ] || die "no day has objects"
count=$(wc -l <"$scratch/runs")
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
  while read -r date folder; do
    key=$(echo "$folder" | tr . _)
    settings=$scratch/$key.ini
    mkdir -p "$root/$folder"
    while read -r dir object sp3; do
      work=$root/$folder/$dir
      rm -rf "$work"
      mkdir -p "$work"
      if [ "$date" = - ]; then
        # Every data file but what a run writes (a report or scratch file
        # left in the data directory would be overwritten through its link).
        for f in "$data"/*; do
          base=$(basename "$f")
          case $base in
            "$name.ini"|"$name.prt"|"$name.csv"|"$name.json"|"$name.sp3"|"${name}_residuals.csv"|xyz.tmp|der.tmp|\
            console.txt|errors.txt|exit_status|summary.txt|summary.csv|orbit.lock) continue ;;
          esac
          [ -f "$f" ] && ln -s "$f" "$work/$base"
        done
      else
        # The files that the day's settings name (a line's first 20
        # characters without outer blanks), when DATADIR holds them.
        tr -d '\r' <"$settings" | sed 's/^[[:blank:]]*//' | cut -c 1-20 | sed 's/[[:blank:]]*$//' | sort -u | while IFS= read -r base; do
          case $base in ''|*/*|.|..) continue ;; esac
          [ -f "$data/$base" ] && [ ! -e "$work/$base" ] && ln -s "$data/$base" "$work/$base"
          :
        done
      fi
      sed -e "s|@OBJECT@|$(sed_text "$object")|g" -e "s|@SP3ID@|$(sed_text "$sp3")|g" \
        "$settings" >"$work/$name.ini"
    done <"$scratch/$key.objects"
  done <"$scratch/days.ok"
fi

if [ "$mode" = all ]; then
  threads=${ORBIT_THREADS:-$((processors / jobs))}
  [ "$threads" -ge 1 ] 2>/dev/null || threads=1
  echo "running $name for $count objects, $jobs at a time, ORBIT_THREADS=$threads, in $root/"
  # The run folders are checked names (letters, digits, '_', '-', '.',
  # '+'), so xargs reads them one per line as they are.
  sed 's|^\./||' "$scratch/runs" | (cd "$root" && ORBIT_THREADS=$threads xargs -n 1 -P "$jobs" sh -c '
    cd "$1" || exit 0
    "$0" >console.txt 2>errors.txt </dev/null
    echo $? >exit_status
    echo "  $1: exit status $(cat exit_status)"' "$program")
fi

if [ "$mode" = prepare ]; then
  echo "prepared $count working directories in $root/ (run $name in each, then --summary)"
  exit 0
fi

# The summaries, per day, from the runs' JSON summaries.
failed=$failed_days
previous=""
: >"$scratch/boundaries"
while read -r date folder; do
  key=$(echo "$folder" | tr . _)
  dayroot=$root/$folder
  day=""
  [ "$date" = - ] || { day=$folder; echo "== day $date ($folder)"; }
  "$products" summary ${day:+--day "$day"} "$name" "$scratch/$key.objects" "$dayroot" >"$scratch/$key.table" ||
    exit 2
  if [ -n "$merge" ]; then
    "$products" merge "$scratch/$key.objects" "$dayroot" "$merge" >>"$scratch/$key.table" || failed=1
  fi
  while read -r dir object sp3; do
    status=$(cat "$dayroot/$dir/exit_status" 2>/dev/null || echo '-')
    if [ "$status" != 0 ]; then
      failed=1
      if [ -s "$dayroot/$dir/errors.txt" ]; then
        echo "$object: $(head -n 1 "$dayroot/$dir/errors.txt" | tr -d '\r')"
      else
        echo "$object: no run finished (exit status '$status')"
      fi
    fi
  done <"$scratch/$key.objects" >>"$scratch/$key.table"
  # The summary.txt of the day: the table, the merge's lines, the failures.
  cp "$scratch/$key.table" "$dayroot/summary.txt"
  cat "$scratch/$key.table"
  if [ -n "$previous" ] && [ "$name" = tessoma ]; then
    "$products" boundary "$scratch/$key.objects" "$root/$previous" "$dayroot" >>"$scratch/boundaries" || exit 2
  fi
  previous=$folder
done <"$scratch/days.ok"

if [ -n "$first_day" ] && [ "$single_day" = no ]; then
  # Over all days: the rows of every day's summary.csv under one header.
  first=yes
  while read -r date folder; do
    if [ "$first" = yes ]; then cat "$root/$folder/summary.csv"; first=no
    else sed 1d "$root/$folder/summary.csv"
    fi
  done <"$scratch/days.ok" >"$scratch/summary.csv"
  mv "$scratch/summary.csv" "$root/summary.csv"
  {
    while read -r date folder; do
      echo "== day $date ($folder)"
      cat "$root/$folder/summary.txt"
    done <"$scratch/days.ok"
    if [ -s "$scratch/boundaries" ]; then
      echo "== day boundaries: 3-D difference of consecutive days' tables at the first epoch both hold"
      printf '%-9s %-9s %-25s %7s %10s %10s %s\n' before after epoch objects rms_3d_m max_3d_m max_object
      awk -F, '{ printf "%-9s %-9s %-25s %7s %10s %10s %s\n", $1, $2, ($3 == "" ? "-" : $3), $4,
                 ($5 == "" ? "-" : $5), ($6 == "" ? "-" : $6), ($7 == "" ? "-" : $7) }' "$scratch/boundaries"
    fi
  } >"$scratch/summary.txt"
  mv "$scratch/summary.txt" "$root/summary.txt"
  if [ -s "$scratch/boundaries" ]; then
    { echo "before,after,epoch,objects,rms_3d_m,max_3d_m,max_object"; cat "$scratch/boundaries"; } >"$root/boundaries.csv"
    echo "== day boundaries (also in $root/boundaries.csv)"
    sed -n '/^== day boundaries/,$p' "$root/summary.txt" | sed 1d
  fi
fi
exit $failed
