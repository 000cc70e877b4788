#!/bin/sh
# Pictures of the reports of kovarin and tessoma, drawn with gnuplot.
#
#   scripts/plot_report.sh [-o DIR] [--data-only] REPORT...
#
# REPORT is a kovarin.prt or a tessoma.prt (told apart by their blocks; any
# file name).  For a report STEM.prt it writes, into DIR (default: the
# report's directory):
#
#   kovarin  STEM_prediction.png  predicted minus observed dX, dY, dZ (m)
#                                 against time (UTC, the SP3 epochs), and a
#                                 panel of the radial, along-track and
#                                 cross-track differences from the CSV
#                                 beside the report (STEM.csv or
#                                 kovarin.csv), data STEM_rac.dat
#            STEM_residuals.png   the fit residuals (O-C, m) of the last
#                                 iteration after its correction, against
#                                 time (epochs from STEM_residuals.csv or
#                                 kovarin_residuals.csv beside the report;
#                                 without it, against the observation
#                                 number)
#   tessoma  STEM_radius.png      |r| (km) against time
#            STEM_groundtrack.png longitude and geocentric latitude (deg)
#                                 of the TRS positions
#
# and beside each picture the numbers plotted, STEM_<picture>.dat (text,
# one line per point, columns named in its first line).  --data-only
# writes the .dat files without calling gnuplot.
#
# The object (the element-set pattern of the report) stands in every title;
# a time axis over more than three days shows dates with the year.  Needs
# gnuplot (Debian: apt-get install gnuplot-nox) and a POSIX awk.
set -eu

usage() {
  sed -n '2,33s/^# \{0,1\}//p' "$0"
}

outdir=""
data_only=0
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || { usage >&2; exit 2; }; outdir=$2; shift 2 ;;
    --data-only) data_only=1; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "plot_report.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { usage >&2; exit 2; }

if [ "$data_only" -eq 0 ] && ! command -v gnuplot >/dev/null 2>&1; then
  echo "plot_report.sh: gnuplot not found (Debian: apt-get install gnuplot-nox); --data-only writes the numbers only" >&2
  exit 3
fi

# The PNG terminal: cairo when gnuplot has it, else the libgd one.
terminal="png size 1200,700 noenhanced"
if [ "$data_only" -eq 0 ] && gnuplot -e 'set terminal' 2>&1 | grep -q pngcairo; then
  terminal="pngcairo size 1200,700 noenhanced font 'Sans,11'"
fi

# Common awk part: the date and time fields of a table line (columns 1-24:
# year 5, month 3, day 3, hour 4, minute 3, second 6) as seconds since
# 1970-01-01 0h, which gnuplot reads with timefmt "%s"; and the numbers
# with a fixed count of decimals in the rest of the line, found one after
# the other so that a number that fills its whole field (no blank before
# it) is still told from its neighbour.
awk_common='
function unixtime(line,   y, mo, d, h, mi, s, era, yoe, doy, doe, days) {
  y = substr(line, 1, 5) + 0; mo = substr(line, 6, 3) + 0; d = substr(line, 9, 3) + 0
  h = substr(line, 12, 4) + 0; mi = substr(line, 16, 3) + 0; s = substr(line, 19, 6) + 0
  if (mo <= 2) y -= 1
  era = int((y >= 0 ? y : y - 399) / 400)
  yoe = y - era * 400
  doy = int((153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5) + d - 1
  doe = yoe * 365 + int(yoe / 4) - int(yoe / 100) + doy
  days = era * 146097 + doe - 719468
  return days * 86400 + h * 3600 + mi * 60 + s
}
function numbers(text, pattern,   n) {
  n = 0
  while (match(text, pattern)) {
    value[++n] = substr(text, RSTART, RLENGTH) + 0
    text = substr(text, RSTART + RLENGTH)
  }
  return n
}
function isdate(line) { return line ~ /^ *[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+\.[0-9][0-9]/ }
'
three='-?[0-9]+\.[0-9][0-9][0-9]'

# The time axis for the times (seconds since 1970) in column COLUMN of a
# .dat file, as gnuplot commands: day, month and time of day for a span of
# up to three days (the year in the axis label), the date with the year
# for a longer one.  The label is closed by the script: "epoch (UTC" gives
# "epoch (UTC, 2020)" or "epoch (UTC)".
time_axis() {  # file column label
  awk -v c="$2" -v label="$3" 'NR > 1 && NF >= c { if (n++ == 0) first = $c; last = $c }
    END {
      print "set xdata time"; print "set timefmt \"%s\""
      if (last - first > 3 * 86400) { print "set format x \"%Y-%m-%d\""; printf "set xlabel \"%s)\"\n", label }
      else { print "set format x \"%d %b\\n%H:%M\""
             printf "set xlabel sprintf(\"%s, %%s)\", strftime(\"%%Y\", %d))\n", label, first }
    }' "$1"
}

# A file the program wrote beside its report: STEM<suffix>, else
# <program><suffix> in the report's directory; nothing when neither exists.
beside() {  # report program suffix
  if [ -f "${1%.prt}$3" ]; then echo "${1%.prt}$3"
  elif [ -f "$(dirname "$1")/$2$3" ]; then echo "$(dirname "$1")/$2$3"
  fi
}
six='-?[0-9]+\.[0-9][0-9][0-9][0-9][0-9][0-9]'

status=0
for report in "$@"; do
  if [ ! -r "$report" ]; then
    echo "plot_report.sh: cannot read '$report'" >&2
    status=1
    continue
  fi
  dir=${outdir:-$(dirname "$report")}
  mkdir -p "$dir"
  base=$(basename "$report")
  stem=$dir/${base%.prt}
  title=$(basename "$stem")
  # The object: the element-set pattern, the first quoted pattern.
  object=$(awk -F"'" '/pattern in file/ { print $2; exit }' "$report")
  [ -z "$object" ] || title="$object ($title)"

  if grep -q '^ to prognoz and to compare positions in metr' "$report"; then
    # Prediction block: date and time, then dX dY dZ with 3 decimals and " m".
    awk "$awk_common"'
      BEGIN { print "# unix_time_utc dX_m dY_m dZ_m distance_m" }
      /^ to prognoz and to compare positions in metr/ { inblock = 1; next }
      inblock && isdate($0) && / m$/ {
        if (numbers(substr($0, 25), pattern) >= 3)
          printf "%.2f %.3f %.3f %.3f %.3f\n", unixtime($0), value[1], value[2], value[3],
                 sqrt(value[1] ^ 2 + value[2] ^ 2 + value[3] ^ 2)
      }' pattern="$three" "$report" >"${stem}_prediction.dat"
    # Residual table of the last iteration: point number (columns 1-5), then
    # before and after for X, Y, Z.
    awk "$awk_common"'
      BEGIN { print "# observation point X_before_m X_after_m Y_before_m Y_after_m Z_before_m Z_after_m" }
      /^ iteration number/ { n = 0; intable = 1; next }
      intable && /RMS error in metr/ { intable = 0; next }
      intable && /^ *[0-9]+/ && / m$/ {
        if (numbers(substr($0, 6), pattern) >= 6)
          line[++n] = sprintf("%d %d %.3f %.3f %.3f %.3f %.3f %.3f", (substr($0, 1, 5) + 2) / 3,
                              substr($0, 1, 5) + 0, value[1], value[2], value[3], value[4], value[5], value[6])
      }
      END { for (i = 1; i <= n; ++i) print line[i] }' pattern="$three" "$report" >"${stem}_residuals.dat"
    # From the CSV files beside the report: the radial, along-track and
    # cross-track differences, and the epoch of each residual row (a last
    # column of the residual data).
    rm -f "${stem}_rac.dat"
    rac_csv=$(beside "$report" kovarin .csv)
    if [ -n "$rac_csv" ]; then
      awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) col[$i] = i; print "# unix_time_utc radial_m along_m cross_m"; next }
               col["radial_m"] { printf "%.2f %s %s %s\n", ($(col["mjd_utc"]) - 40587) * 86400,
                                 $(col["radial_m"]), $(col["along_m"]), $(col["cross_m"]) }' \
        "$rac_csv" >"${stem}_rac.dat"
    fi
    residual_csv=$(beside "$report" kovarin _residuals.csv)
    if [ -n "$residual_csv" ]; then
      awk -F, 'NR == FNR { if (FNR > 1) t[FNR - 1] = sprintf("%.2f", ($2 - 40587) * 86400); next }
               FNR == 1 { print $0 " unix_time_utc"; next }
               { print $0, ((FNR - 1) in t) ? t[FNR - 1] : "?" }' "$residual_csv" "${stem}_residuals.dat" \
        >"${stem}_residuals.dat.new"
      mv "${stem}_residuals.dat.new" "${stem}_residuals.dat"
    fi
    iteration=$(grep '^ iteration number' "$report" | tail -n 1 | awk '{ print $3 }')
    rms=$(awk '/^ iteration number/ { r = "" } /RMS error in metr/ { r = $NF } END { print r }' "$report")
    largest=$(awk 'NR > 1 && $5 > m { m = $5 } END { printf "%.3f", m }' "${stem}_prediction.dat")
    epochs=$(($(wc -l <"${stem}_prediction.dat") - 1))
    points=$(($(wc -l <"${stem}_residuals.dat") - 1))
    echo "$report: kovarin report${object:+ of $object}, $epochs compared epochs (largest |d| $largest m), $points residual rows of iteration ${iteration:-?} (RMS ${rms:-?} m)"
    [ "$data_only" -eq 1 ] && continue
    if [ "$epochs" -gt 0 ]; then
      heading="$title: predicted minus observed (SP3) positions, largest distance $largest m over $epochs epochs"
      if [ -f "${stem}_rac.dat" ]; then
        panels="set multiplot layout 2,1 margins 0.09,0.86,0.1,0.9 spacing 0,0.08 title \"$heading\""
        first="set title 'terrestrial frame'
set format x ''
set xlabel ''"
        second="set title 'orbit frame of the prediction'
$(time_axis "${stem}_prediction.dat" 1 "epoch (UTC")
plot '${stem}_rac.dat' using 1:2 with lines lw 2 title 'radial', '' using 1:3 with lines lw 2 title 'along-track', '' using 1:4 with lines lw 2 title 'cross-track'
unset multiplot"
      else
        panels=""
        first="set title \"$heading\\nterrestrial frame\""
        second=""
      fi
      gnuplot <<EOF
set terminal $terminal
set output '${stem}_prediction.png'
$(time_axis "${stem}_prediction.dat" 1 "epoch (UTC")
set ylabel 'predicted - observed (m)'
set grid
set autoscale xfix
set offsets 0, 0, graph 0.05, graph 0.05
set key outside right top
$panels
$first
plot '${stem}_prediction.dat' using 1:2 with lines lw 2 title 'dX', \
     '' using 1:3 with lines lw 2 title 'dY', \
     '' using 1:4 with lines lw 2 title 'dZ'
$second
EOF
    fi
    if [ "$points" -gt 0 ]; then
      if head -n 1 "${stem}_residuals.dat" | grep -q unix_time_utc; then
        x=9
        axis=$(time_axis "${stem}_residuals.dat" 9 "epoch of the observation (UTC")
      else
        x=1
        axis="set format x '%g'
set xlabel 'observation (in the order of the fitting SP3 epochs)'"
      fi
      gnuplot <<EOF
set terminal $terminal
set output '${stem}_residuals.png'
set multiplot layout 3,1 margins 0.09,0.97,0.1,0.93 spacing 0,0.025 title "$title: fit residuals (observed - computed) after the correction of iteration ${iteration:-?}, RMS ${rms:-?} m, $points observations"
set grid
set autoscale xfix
set offsets 0, 0, graph 0.05, graph 0.05
set ylabel 'X O-C (m)'
$axis
set format x ''
set xlabel ''
plot '${stem}_residuals.dat' using $x:4 with points pt 7 ps 0.6 lc 1 notitle
set ylabel 'Y O-C (m)'
plot '${stem}_residuals.dat' using $x:6 with points pt 7 ps 0.6 lc 2 notitle
set ylabel 'Z O-C (m)'
$axis
plot '${stem}_residuals.dat' using $x:8 with points pt 7 ps 0.6 lc 3 notitle
unset multiplot
EOF
    fi
  elif grep -q '^ to restore positions of the selected object' "$report"; then
    # Table lines: date and time, CRS X Y Z, TRS X Y Z (6 decimals).
    awk "$awk_common"'
      BEGIN { print "# unix_time_utc radius_km longitude_deg latitude_deg"; deg = 45 / atan2(1, 1) }
      /^ to restore positions of the selected object/ { inblock = 1; next }
      inblock && isdate($0) {
        if (numbers(substr($0, 25), pattern) >= 6) {
          x = value[4]; y = value[5]; z = value[6]
          printf "%.2f %.6f %.6f %.6f\n", unixtime($0), sqrt(x * x + y * y + z * z),
                 atan2(y, x) * deg, atan2(z, sqrt(x * x + y * y)) * deg
        }
      }' pattern="$six" "$report" >"${stem}_radius.dat"
    # Ground track: a blank line where the longitude wraps at 180 deg, so
    # that no line is drawn across the map.
    awk 'NR == 1 { print "# longitude_deg latitude_deg"; next }
         { if (NR > 2 && ($3 - last > 180 || last - $3 > 180)) print ""; print $3, $4; last = $3 }' \
      "${stem}_radius.dat" >"${stem}_groundtrack.dat"
    epochs=$(($(wc -l <"${stem}_radius.dat") - 1))
    echo "$report: tessoma report${object:+ of $object}, $epochs tabulated epochs"
    [ "$data_only" -eq 1 ] && continue
    [ "$epochs" -gt 0 ] || continue
    # Enough decimals that neighbouring ticks (some tenth of the range
    # apart) read differently.
    yformat=$(awk 'NR > 1 { if (n++ == 0 || $2 < lo) lo = $2; if (n == 1 || $2 > hi) hi = $2 }
      END { r = hi - lo; printf "%%.%df", (r >= 100) ? 0 : (r >= 10) ? 1 : (r >= 1) ? 2 : (r >= 0.1) ? 3 : 4 }' \
      "${stem}_radius.dat")
    gnuplot <<EOF
set terminal $terminal
set output '${stem}_radius.png'
set title "$title: geocentric distance of the restored positions ($epochs epochs)"
$(time_axis "${stem}_radius.dat" 1 "epoch (UTC")
set ylabel '|r| (km)'
set format y '$yformat'
set grid
set autoscale xfix
set offsets 0, 0, graph 0.05, graph 0.05
plot '${stem}_radius.dat' using 1:2 with linespoints lw 2 pt 7 ps 0.6 notitle
EOF
    gnuplot <<EOF
set terminal $terminal
set output '${stem}_groundtrack.png'
set title "$title: ground track of the restored positions (terrestrial frame, $epochs epochs)"
set xlabel 'longitude east (deg)'
set ylabel 'geocentric latitude (deg)'
set xrange [-180:180]
set yrange [-90:90]
set xtics 30
set ytics 30
set grid
set size ratio 0.5
plot '${stem}_groundtrack.dat' using 1:2 with linespoints lw 2 pt 7 ps 0.6 notitle
EOF
  else
    echo "plot_report.sh: '$report' holds neither a prediction block (kovarin) nor a restoration table (tessoma)" >&2
    status=1
  fi
done
exit $status
