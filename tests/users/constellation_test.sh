#!/bin/sh
# scripts/many_objects.sh for a constellation: every object of an SP3 file
# (--all), the merged SP3-d product of the tables (--merge), days from one
# template (--days, --arc) with the day-boundary discontinuity, the summary
# table from the runs' JSON, and object names taken as data.
#
# The bundled example carries E31 and a copy E32 (its + line names both);
# with ../shared/data the TUM file of 2012-11-01 runs as a whole (skipped
# when the folder is absent).
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-constellation.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
many="$ORBIT_SOURCE_DIR/scripts/many_objects.sh"
# A few threads per run: the suite runs tests side by side.
ORBIT_THREADS=${ORBIT_THREADS:-2}
export ORBIT_THREADS
products="$ORBIT_BINARY_DIR/orbit_products"
tessoma="$ORBIT_BINARY_DIR/tessoma"
kovarin="$ORBIT_BINARY_DIR/kovarin"

# An SP3 reader of this test, by the columns of the SP3-d description: per
# position record "<vehicle> <epoch> <x> <y> <z> <flag of column 80>" and
# per velocity record "V<vehicle> <epoch> <vx> <vy> <vz>", the fields as
# written; the header's vehicles in "names", its time system in "system".
read_sp3() {
  awk -v out="$2" '
    function trim(s) { gsub(/^ +| +$/, "", s); return s }
    NR == 1 { epochs = substr($0, 33, 7) + 0; frame = trim(substr($0, 47, 5)) }
    /^\+ / && count == "" { count = substr($0, 4, 3) + 0 }
    /^\+ / { for (c = 10; c <= 58; c += 3) if (n < count) names[++n] = substr($0, c, 3) }
    /^%c/ && system_ == "" { system_ = substr($0, 10, 3); type = substr($0, 4, 1) }
    /^\* / { epoch = substr($0, 4, 28); gsub(/ /, "_", epoch); ++seen }
    /^P/ { flag = substr($0, 80, 1); if (flag == "") flag = "-"
           print substr($0, 2, 3), epoch, trim(substr($0, 5, 14)), trim(substr($0, 19, 14)),
                 trim(substr($0, 33, 14)), flag }
    /^V/ { print "V" substr($0, 2, 3), epoch, trim(substr($0, 5, 14)), trim(substr($0, 19, 14)),
                 trim(substr($0, 33, 14)) }
    END {
      line = "names"; for (k = 1; k <= n; ++k) line = line " " names[k]
      print line > out
      print "system", system_, "type", type, "frame", frame, "epochs", epochs, "seen", seen > out
    }' "$1"
}

# The records of E31 and E32 in a merged file (read_sp3's output MERGED) as
# each object's own tessoma.sp3 in RUNS has them, digit for digit, each
# position flagged as predicted; TAG names the scratch files and the case.
records_as_own() { # MERGED RUNS TAG
  for o in E31 E32; do
    read_sp3 "$2/$o/tessoma.sp3" "$scratch/$o.$3.head" >"$scratch/$o.$3.rec"
    awk -v o="$o" '$1 == o || $1 == "V" o' "$1" >"$scratch/$o.$3.merged"
    awk '$1 ~ /^V/ { print; next } { $6 = "P"; print }' "$scratch/$o.$3.rec" | cmp -s - "$scratch/$o.$3.merged" ||
      fail "$o in the $3 day.sp3 differs from its tessoma.sp3"
  done
}

# ---------------------------------------------------------------------------
# The days of the template: every placeholder of a date against GNU date
# (GPS week and day from the seconds since 1980-01-06), the offsets across a
# week end, a year end and a leap day.
cat >"$scratch/fields.txt" <<'END'
@YEAR@ @YY@ @DOY@ @MONTH@ @DAY@ @GPSWEEK@ @DOW@
@YEAR-1@ @DOY-1@ @GPSWEEK-1@@DOW-1@ @DOY+1@ @OBJECT@ @DOY-x@
END
for day in 2011-04-01 2012-11-04 2012-12-31 2013-01-01 2016-02-29 1999-08-22; do
  "$products" fill "$day" "$scratch/fields.txt" >"$scratch/filled.txt" || fail "fill $day"
  s=$(date -u -d "$day" +%s)
  before=$(date -u -d "$day -1 day" +%s)
  week=$(( (s - 315964800) / 604800 )); dow=$(( (s - 315964800) / 86400 % 7 ))
  wb=$(( (before - 315964800) / 604800 )); db=$(( (before - 315964800) / 86400 % 7 ))
  expected1="$(date -u -d "$day" '+%Y %y %j %m %d') $(printf %04d $week) $dow"
  expected2="$(date -u -d "$day -1 day" '+%Y %j') $(printf %04d $wb)$db $(date -u -d "$day +1 day" +%j) @OBJECT@ @DOY-x@"
  [ "$(sed -n 1p "$scratch/filled.txt")" = "$expected1" ] ||
    fail "fill $day: '$(sed -n 1p "$scratch/filled.txt")', not '$expected1'"
  [ "$(sed -n 2p "$scratch/filled.txt")" = "$expected2" ] ||
    fail "fill $day: '$(sed -n 2p "$scratch/filled.txt")', not '$expected2'"
done
for day in 2015-02-29 2012-13-01 2012-11-1 20121101; do
  if "$products" fill "$day" "$scratch/fields.txt" >/dev/null 2>"$scratch/err.txt"; then fail "fill took '$day'"; fi
  grep -q "the date '$day' is no date" "$scratch/err.txt" || fail "fill $day: $(cat "$scratch/err.txt")"
done

# ---------------------------------------------------------------------------
# The data: the example with E32 beside E31 in both SP3 files (its position
# lines and the + line), and a template of tessoma from the SP3 alone.
data=$scratch/data
mkdir "$data"
cp "$ORBIT_SOURCE_DIR"/examples/* "$data/"
for f in exm0301.sp3 exm0302.sp3; do
  awk '/^\+ / && !done { print "+    2   E31E32" substr($0, 16); done = 1; next }
       { print } /^PE31/ { sub(/^PE31/, "PE32"); print }' "$ORBIT_SOURCE_DIR/examples/$f" >"$data/$f"
done
cat >"$scratch/tessoma.ini" <<'END'
@OBJECT@ from the SP3 alone

@OBJECT@
@SP3ID@
1              fitting SP3 files
exm0301.sp3
exm0301.erp
1              time grid
2020  3  2  0  0  0
2020  3  2 23  0  0
3600
END

# --all --merge: both objects, one SP3-d file.  The grid of 03-02 lies after
# the fitted day, so every position is a prediction (column 80 P).
runs=$scratch/all
sh "$many" --all --merge day.sp3 -j 2 -o "$runs" -p "$tessoma" "$scratch/tessoma.ini" "$data" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "--all --merge on the example"; }
for o in E31 E32; do [ -f "$runs/$o/tessoma.sp3" ] || fail "no run of $o"; done
read_sp3 "$runs/day.sp3" "$scratch/merged.head" >"$scratch/merged.rec"
grep -qx 'names E31 E32' "$scratch/merged.head" || fail "+ lines: $(cat "$scratch/merged.head")"
grep -qx 'system UTC type E frame IGb14 epochs 24 seen 24' "$scratch/merged.head" ||
  fail "header: $(cat "$scratch/merged.head")"
records_as_own "$scratch/merged.rec" "$runs" utc
[ "$(wc -l <"$scratch/merged.rec")" -eq 96 ] || fail "day.sp3 holds $(wc -l <"$scratch/merged.rec") records, not 96"
# Epochs in order, each vehicle once per epoch, lines of at most 80 columns.
awk '/^\* / { if (last != "" && $0 <= last) bad = 1; last = $0; delete seen }
     /^[PV]/ { if (seen[substr($0, 1, 4)]++) bad = 1 }
     length($0) > 80 { bad = 1 } END { exit bad }' "$runs/day.sp3" || fail "day.sp3: epochs out of order or a record twice"
[ "$(sed -n '/^++/p' "$runs/day.sp3" | wc -l)" -eq "$(sed -n '/^+ /p' "$runs/day.sp3" | wc -l)" ] ||
  fail "as many ++ lines as + lines"
tail -n 1 "$runs/day.sp3" | grep -qx EOF || fail "day.sp3 does not end with EOF"

# The summary table from the JSON: the fit RMS of the CSV is the last value
# of rms_per_iteration_m in each tessoma.json, as written.
for o in E31 E32; do
  rms=$(tr -d ' \n' <"$runs/$o/tessoma.json" | sed 's/.*"rms_per_iteration_m":\[\([^]]*\)\].*/\1/' | awk -F, '{ print $NF }')
  row=$(awk -F, -v o="$o" '$2 == o' "$runs/summary.csv")
  [ "$(echo "$row" | cut -d, -f7)" = "$rms" ] || fail "$o: fit_rms_m '$(echo "$row" | cut -d, -f7)', not '$rms'"
  [ "$(echo "$row" | cut -d, -f5,6,11,12)" = "0,classic,tessoma.sp3,24" ] || fail "$o row: $row"
done
head -n 1 "$runs/summary.csv" | grep -q '^day,object,sp3,program,status,model,fit_rms_m,' || fail "CSV header"

# The accuracy exponents of the ++ lines come from the predicted deviation
# of each table (the largest sigma_3d_m of the grids in its JSON): n of 2^n
# mm covering one coordinate's share, sigma / sqrt 3; 0, unknown, for a
# table without one (E32's JSON without its table_sigma).
sigma=$(tr -d ' \n' <"$runs/E31/tessoma.json" | sed -n 's/.*"table_sigma":\[\([^]]*\)\].*/\1/p' |
  tr '{}' '\n\n' | sed -n 's/.*"sigma_3d_m":\([^,]*\).*/\1/p' | sort -g | tail -n 1)
[ -n "$sigma" ] || fail "no table_sigma in E31's tessoma.json"
exponent=$(awk -v s="$sigma" 'BEGIN { v = log(s * 1000 / sqrt(3)) / log(2); n = int(v); if (n < v) ++n; if (n < 1) n = 1; print n }')
[ "$(sed -n '/^++/{p;q}' "$runs/day.sp3" | cut -c 10-12 | tr -d ' ')" = "$exponent" ] ||
  fail "exponent of E31 (sigma $sigma m): $(grep '^++' "$runs/day.sp3" | head -1), not $exponent"
awk -v s="$sigma" '$1 == "E31" { d = $6 - s; exit !(d < 0.0005 && d > -0.0005) }' "$runs/summary.txt" ||
  fail "sigma_m of E31: $(grep E31 "$runs/summary.txt")"
sed -i '/^  "table_sigma": \[/,/^  \],/d' "$runs/E32/tessoma.json"
grep -q 'table_sigma' "$runs/E32/tessoma.json" && fail "the fixture without deviations"
sh "$many" --all --summary --merge day.sp3 -o "$runs" -p "$tessoma" "$scratch/tessoma.ini" "$data" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "--summary --merge"; }
sed -n '/^++/{p;q}' "$runs/day.sp3" | grep -q "^++       $(printf %3d "$exponent")  0  0" ||
  fail "exponents with E32 unknown: $(grep '^++' "$runs/day.sp3" | head -1)"
awk '$1 == "E32" && $6 == "-"' "$runs/summary.txt" | grep -q . || fail "sigma_m of E32: $(grep E32 "$runs/summary.txt")"
# tessoma compares nothing: its table has no comparison columns.
head -n 1 "$runs/summary.txt" | grep -Eq 'max_3d_m|rms_3d_m|radial_m|along_m|cross_m' &&
  fail "comparison columns in tessoma's summary: $(head -n 1 "$runs/summary.txt")"

# A failed object is left out and named; the rest merges.  Tables of
# another grid are refused.
printf 'E31\nE32\nE33\n' >"$scratch/three.txt"
status=0
sh "$many" --merge day.sp3 -j 2 -o "$scratch/three" -p "$tessoma" "$scratch/tessoma.ini" "$scratch/three.txt" "$data" \
  >"$scratch/out.txt" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$scratch/out.txt"; fail "exit status $status with a failed object"; }
grep -q '^left out of day.sp3: E33 (exit status 1)$' "$scratch/three/summary.txt" || fail "E33 not named as left out"
read_sp3 "$scratch/three/day.sp3" "$scratch/three.head" >/dev/null
grep -qx 'names E31 E32' "$scratch/three.head" || fail "day.sp3 without E33: $(cat "$scratch/three.head")"
awk '$1 == "E33" && $3 == 1 && $5 == "-"' "$scratch/three/summary.txt" | grep -q . || fail "E33 row of the summary"
sed -i '2s/3600.00000000/1800.00000000/' "$scratch/three/E32/tessoma.sp3"
if sh "$many" --summary --merge day.sp3 -o "$scratch/three" -p "$tessoma" "$scratch/tessoma.ini" "$scratch/three.txt" \
  "$data" >"$scratch/out.txt" 2>&1; then fail "tables of two grids merged"; fi
grep -q "orbit_products: merge failed: file '.*E32/tessoma.sp3': another grid" "$scratch/out.txt" ||
  { cat "$scratch/out.txt"; fail "no refusal of another grid"; }

# ---------------------------------------------------------------------------
# Names are data.  Each bad name of a list, or of an SP3 header's + line,
# is refused with its line before anything is made; none runs a command,
# leaves the output folder or adds a column.
mkdir "$scratch/names"
cd "$scratch/names"
n=0
for bad in 'E31;touch${IFS}pwned' '$(touch pwned)' 'E31 PE31 x' '../E31' 'a/b' '..' 'E 31' 'e31' 'E311' "E31\`touch pwned\`"; do
  n=$((n + 1))
  printf '# objects\nE32\n%s\n' "$bad" >"list$n.txt"
  if sh "$many" -o "out$n" -p "$tessoma" "$scratch/tessoma.ini" "list$n.txt" "$data" >"out$n.txt" 2>&1; then
    fail "the list line '$bad' was taken"
  fi
  grep -q "list$n.txt', line 3: " "out$n.txt" || { cat "out$n.txt"; fail "no refusal naming line 3 for '$bad'"; }
  [ ! -e "out$n" ] || fail "'$bad': the output folder was made"
done
for bad in ';rm' 'a b' '..1' 'a/b' '$(x' '`x`'; do
  n=$((n + 1))
  awk -v bad="$bad" '/^\+ / && !done { printf "+    2   E31%-3s%s\n", bad, substr($0, 16); done = 1; next } { print }' \
    "$data/exm0301.sp3" >"$scratch/names/bad$n.sp3"
  mkdir "data$n"
  cp "$data"/* "data$n/"
  cp "bad$n.sp3" "data$n/exm0301.sp3"
  if sh "$many" --all -o "out$n" -p "$tessoma" "$scratch/tessoma.ini" "data$n" >"out$n.txt" 2>&1; then
    fail "the SP3 name '$bad' was taken"
  fi
  grep -q "exm0301.sp3', line 3: the name '" "out$n.txt" || { cat "out$n.txt"; fail "no refusal of the SP3 name '$bad'"; }
  [ ! -e "out$n" ] || fail "SP3 name '$bad': the output folder was made"
done
[ ! -e pwned ] && [ ! -e "$scratch/pwned" ] || fail "a name ran a command"
# Another form only with -n, and even then only of safe characters.
printf 'GSAT0101 PE31\n' >"named.txt"
if "$products" objects named.txt >/dev/null 2>&1; then fail "GSAT0101 taken without -n"; fi
"$products" objects -n 'GSAT[0-9]{4}' named.txt | grep -qx 'GSAT0101 GSAT0101 PE31' || fail "-n 'GSAT[0-9]{4}'"
printf '../x\n' >"dots.txt"
if "$products" objects -n '.*' dots.txt >/dev/null 2>&1; then fail "-n '.*' took ../x"; fi
cd "$scratch"

# ---------------------------------------------------------------------------
# Days from a template: 03-01 and 03-02, each fitted on its own day and
# tabulated from its midnight to the next (25 hourly rows), so that
# consecutive days share a midnight: the day boundary.  Both fits recover
# the one generated orbit (1.2 cm of noise), so they meet there within
# centimetres.
cat >"$scratch/days.ini" <<'END'
@OBJECT@ @YEAR@-@MONTH@-@DAY@ (day @DOY@)

@OBJECT@
@SP3ID@
1              fitting SP3 files
exm@MONTH@@DAY@.sp3
exm0301.erp
1              time grid
@YEAR@ @MONTH@ @DAY@  0  0  0
@YEAR+1@ @MONTH+1@ @DAY+1@  0  0  0
3600
END
sh "$many" --all --merge day.sp3 --days 2020-03-01 2020-03-02 -j 4 -o "$scratch/days" -p "$tessoma" \
  "$scratch/days.ini" "$data" >"$scratch/out.txt" 2>&1 || { cat "$scratch/out.txt"; fail "--days"; }
for d in 2020-061 2020-062; do
  for f in summary.csv summary.txt day.sp3 E31/tessoma.sp3 E32/tessoma.sp3; do
    [ -f "$scratch/days/$d/$f" ] || fail "no $d/$f"
  done
done
sed -n 6p "$scratch/days/2020-062/E31/tessoma.ini" | grep -qx 'exm0302.sp3' || fail "the day's file name"
sed -n '9,10p' "$scratch/days/2020-061/E31/tessoma.ini" | tr '\n' '|' | grep -qx '2020 03 01  0  0  0|2020 03 02  0  0  0|' ||
  fail "the day's grid: $(sed -n '9,10p' "$scratch/days/2020-061/E31/tessoma.ini")"
[ ! -e "$scratch/days/2020-061/E31/exm0302.sp3" ] || fail "a file the day's settings do not name was linked"
[ "$(awk -F, 'NR > 1 && $5 == 0' "$scratch/days/summary.csv" | wc -l)" -eq 4 ] || fail "summary.csv over the days"
awk -F, 'NR > 1 { print $1 }' "$scratch/days/summary.csv" | sort | uniq -c | awk '{ print $1, $2 }' |
  tr '\n' ' ' | grep -qx '2 2020-061 2 2020-062 ' || fail "day column of summary.csv"
row=$(sed -n 2p "$scratch/days/boundaries.csv")
echo "day boundary: $row"
echo "$row" | awk -F, '$1 == "2020-061" && $2 == "2020-062" && $3 == "2020-03-02T00:00:00.000Z" && $4 == 2 &&
  $5 > 0 && $5 < 0.1 && $6 >= $5 { ok = 1 } END { exit !ok }' || fail "boundary row: $row"
# The boundary by hand from the two tables of E31 (CSV rows at 03-02 0 h).
e31=$(for d in 2020-061 2020-062; do grep '^2020-03-02T00:00:00.000Z,' "$scratch/days/$d/E31/tessoma.csv"; done |
  awk -F, 'NR == 1 { x = $9; y = $10; z = $11 } NR == 2 { printf "%.4f\n", 1000 * sqrt(($9-x)^2 + ($10-y)^2 + ($11-z)^2) }')
e32=$(for d in 2020-061 2020-062; do grep '^2020-03-02T00:00:00.000Z,' "$scratch/days/$d/E32/tessoma.csv"; done |
  awk -F, 'NR == 1 { x = $9; y = $10; z = $11 } NR == 2 { printf "%.4f\n", 1000 * sqrt(($9-x)^2 + ($10-y)^2 + ($11-z)^2) }')
awk -v a="$e31" -v b="$e32" -v r="$(echo "$row" | cut -d, -f5)" \
  'BEGIN { d = sqrt((a * a + b * b) / 2) - r; exit !(d < 1e-3 && d > -1e-3) }' || fail "boundary RMS $row against $e31 $e32"
# --summary rebuilds the same files without running anything.
cp "$scratch/days/summary.csv" "$scratch/days-summary.csv"
rm "$scratch/days/2020-061/day.sp3" "$scratch/days/boundaries.csv"
sh "$many" --all --merge day.sp3 --days 2020-03-01 2020-03-02 --summary -o "$scratch/days" -p "$tessoma" \
  "$scratch/days.ini" "$data" >"$scratch/out.txt" 2>&1 || { cat "$scratch/out.txt"; fail "--summary --days"; }
cmp -s "$scratch/days/summary.csv" "$scratch/days-summary.csv" || fail "--summary gives another summary.csv"
[ -f "$scratch/days/2020-061/day.sp3" ] && [ -f "$scratch/days/boundaries.csv" ] || fail "--summary: no merged file"

# ---------------------------------------------------------------------------
# Tables in GPS time (a line 'time GPS' after the grids): the merged file
# states GPS and holds each object's records as its own file; a table in
# UTC beside one in GPS time is refused; the day boundary is found on the
# gps columns of tessoma.csv, its epoch without the Z of UTC.
gps=$scratch/gps
{ cat "$scratch/tessoma.ini"; echo "time GPS"; } >"$scratch/tessoma-gps.ini"
sh "$many" --all --merge day.sp3 -j 2 -o "$gps" -p "$tessoma" "$scratch/tessoma-gps.ini" "$data" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "--all --merge in GPS time"; }
read_sp3 "$gps/day.sp3" "$scratch/gps.head" >"$scratch/gps.rec"
grep -qx 'system GPS type E frame IGb14 epochs 24 seen 24' "$scratch/gps.head" ||
  fail "GPS header: $(cat "$scratch/gps.head")"
grep -q '^/\* each object.s records as in its own tessoma.sp3; epochs GPS$' "$gps/day.sp3" || fail "GPS comment of day.sp3"
records_as_own "$scratch/gps.rec" "$gps" gps
cp "$runs/E32/tessoma.sp3" "$gps/E32/tessoma.sp3"
if sh "$many" --all --summary --merge day.sp3 -o "$gps" -p "$tessoma" "$scratch/tessoma-gps.ini" "$data" \
  >"$scratch/out.txt" 2>&1; then fail "tables in UTC and in GPS time merged"; fi
grep -q "orbit_products: merge failed: file '.*E32/tessoma.sp3': another time system (UTC) than .*E31/tessoma.sp3" \
  "$scratch/out.txt" || { cat "$scratch/out.txt"; fail "no refusal of a UTC table among GPS ones"; }
# The example's positions begin at 0 h UTC, 18 s after 0 h GPS: the GPS
# grids begin a minute later.
{ sed '9,10s/  0  0  0$/  0  1  0/' "$scratch/days.ini"; echo "time GPS"; } >"$scratch/days-gps.ini"
sh "$many" --all --days 2020-03-01 2020-03-02 -j 4 -o "$scratch/days-gps" -p "$tessoma" \
  "$scratch/days-gps.ini" "$data" >"$scratch/out.txt" 2>&1 || { cat "$scratch/out.txt"; fail "--days in GPS time"; }
row=$(sed -n 2p "$scratch/days-gps/boundaries.csv")
echo "day boundary in GPS time: $row"
echo "$row" | awk -F, '$1 == "2020-061" && $2 == "2020-062" && $3 == "2020-03-02T00:01:00.000" && $4 == 2 &&
  $5 > 0 && $5 < 0.1 { ok = 1 } END { exit !ok }' || fail "GPS boundary row: $row"
# Two days on different scales share no epoch text: refused.
"$products" names "$data/exm0301.sp3" >"$scratch/example.objects" || fail "names of exm0301.sp3"
if "$products" boundary "$scratch/example.objects" "$scratch/days/2020-061" "$scratch/days-gps/2020-062" \
  >/dev/null 2>"$scratch/err.txt"; then fail "boundary of a UTC and a GPS table"; fi
grep -q "epochs in column 'gps' where .* has 'utc'" "$scratch/err.txt" || fail "boundary refusal: $(cat "$scratch/err.txt")"

# ---------------------------------------------------------------------------
# The real data: every object of tum17124.sp3 (E11, E12, J01) tabulated
# over 2012-11-01 at the instants of the SP3 epochs.
shared="$ORBIT_SOURCE_DIR/../shared/data"
if [ ! -f "$shared/tum17124.sp3" ]; then
  echo "constellation test passed (the real-data part skipped: no $shared)"
  exit 0
fi
real=$scratch/real
mkdir "$real"
for f in tum17124.sp3 tum17125.sp3 tum17126.sp3 igs17127.erp tle_gnss_121101.txt; do cp "$shared/$f" "$real/"; done
cat >"$scratch/tum.ini" <<'END'
@OBJECT@: tessoma over 2012-11-01
tle_gnss_121101.txt
@OBJECT@
@SP3ID@
1              fitting SP3 files
tum17124.sp3
igs17127.erp
1              time grid
2012 10 31 23 59 44
2012 11  1 23 54 44
300
END
sh "$many" --all --merge day.sp3 -j 3 -o "$scratch/tum" -p "$tessoma" "$scratch/tum.ini" "$real" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "--all --merge on tum17124.sp3"; }
cat "$scratch/tum/summary.txt"
read_sp3 "$scratch/tum/day.sp3" "$scratch/tum.head" >"$scratch/tum.rec"
grep -qx 'names J01 E11 E12' "$scratch/tum.head" || fail "tum day.sp3: $(cat "$scratch/tum.head")"
grep -qx 'system UTC type M frame IGb08 epochs 288 seen 288' "$scratch/tum.head" || fail "tum header: $(cat "$scratch/tum.head")"
# Within the fitted span: no position is flagged as predicted.
awk '$1 !~ /^V/ && $6 != "-"' "$scratch/tum.rec" | grep -q . && fail "a fitted epoch flagged as predicted"
cat >"$scratch/compare.ini" <<'END'
@OBJECT@: the merged file read back as a comparison file
tle_gnss_121101.txt
@OBJECT@
@SP3ID@
1              fitting SP3 files
tum17124.sp3
igs17127.erp
1              comparison SP3 files
day.sp3
igs17127.erp
END
cp "$scratch/tum/day.sp3" "$real/day.sp3"
for o in J01 E11 E12; do
  read_sp3 "$scratch/tum/$o/tessoma.sp3" /dev/null >"$scratch/$o.own"
  awk -v o="$o" '$1 == o || $1 == "V" o' "$scratch/tum.rec" | cmp -s - "$scratch/$o.own" ||
    fail "$o: day.sp3 differs from its tessoma.sp3"
done
# The project's reader: kovarin takes day.sp3 as its comparison file; the
# observed positions of kovarin.csv are each object's table, and their
# epochs its rows' (day.sp3 is in UTC).
printf 'J01\nE11\nE12\n' >"$scratch/tum.txt"
sh "$many" -j 3 -o "$scratch/back" -p "$kovarin" "$scratch/compare.ini" "$scratch/tum.txt" "$real" >"$scratch/out.txt" 2>&1 ||
  { cat "$scratch/out.txt"; fail "kovarin on day.sp3"; }
cat "$scratch/back/summary.txt"
for o in J01 E11 E12; do
  awk -F, 'NR > 1 { print $1, $7, $8, $9 }' "$scratch/back/$o/kovarin.csv" >"$scratch/$o.read"
  # The table: the epochs of its CSV rows, the positions of its SP3 records.
  awk -F, 'NR > 1 { print $1 }' "$scratch/tum/$o/tessoma.csv" >"$scratch/$o.epochs"
  awk '$1 !~ /^V/ { print $3, $4, $5 }' "$scratch/$o.own" | paste -d ' ' "$scratch/$o.epochs" - >"$scratch/$o.table"
  [ "$(wc -l <"$scratch/$o.read")" -eq 288 ] || fail "$o: kovarin read $(wc -l <"$scratch/$o.read") epochs of day.sp3"
  cmp -s "$scratch/$o.read" "$scratch/$o.table" || fail "$o: day.sp3 as read by kovarin differs from its table"
  # The kovarin summary rows: the comparison figures of its JSON, as written.
  rms3d=$(sed -n 's/.*"rms_3d_m": \([^,}]*\).*/\1/p' "$scratch/back/$o/kovarin.json")
  awk -F, -v o="$o" -v r="$rms3d" '$2 == o && $11 == "day.sp3" && $12 == 288 && $13 == r { ok = 1 } END { exit !ok }' \
    "$scratch/back/summary.csv" || fail "$o: the comparison row of summary.csv"
done

# An arc of three days around 11-02 (one task of a job array, --day): the
# fitting list of the template's one file becomes 11-01, 11-02 and 11-03,
# the grid stays the day's.
cat >"$scratch/arc.ini" <<'END'
@OBJECT@: three days around @YEAR@-@MONTH@-@DAY@
tle_gnss_121101.txt
@OBJECT@
@SP3ID@
1              fitting SP3 file (three with --arc 3)
tum@GPSWEEK@@DOW@.sp3
igs17127.erp
1              time grid
@YEAR-1@ @MONTH-1@ @DAY-1@ 23 59 44
@YEAR@ @MONTH@ @DAY@ 23 54 44
300
END
sh "$many" --all --merge day.sp3 --day 2012-11-02 --arc 3 -j 3 -o "$scratch/arc" -p "$tessoma" "$scratch/arc.ini" "$real" \
  >"$scratch/out.txt" 2>&1 || { cat "$scratch/out.txt"; fail "--arc 3"; }
sed -n '5,11p' "$scratch/arc/2012-307/E11/tessoma.ini" | awk '{ print $1 }' | tr '\n' ' ' |
  grep -qx '3 tum17124.sp3 igs17127.erp tum17125.sp3 igs17127.erp tum17126.sp3 igs17127.erp ' ||
  fail "the arc's fitting list: $(sed -n '5,11p' "$scratch/arc/2012-307/E11/tessoma.ini")"
grep -q '"observations": 864' "$scratch/arc/2012-307/E11/tessoma.json" || fail "the arc fits 3 x 288 epochs"
[ "$(awk -F, 'NR > 1 && $5 == 0 && $12 == 288' "$scratch/arc/2012-307/summary.csv" | wc -l)" -eq 3 ] || fail "arc summary"
[ ! -e "$scratch/arc/summary.csv" ] || fail "--day wrote the summary over all days"
read_sp3 "$scratch/arc/2012-307/day.sp3" "$scratch/arc.head" >/dev/null
grep -qx 'system UTC type M frame IGb08 epochs 288 seen 288' "$scratch/arc.head" || fail "arc day.sp3: $(cat "$scratch/arc.head")"
echo "constellation test passed"
