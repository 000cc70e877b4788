#!/bin/sh
# scripts/plot_report.sh: the numbers it takes from hand-made reports (no
# gnuplot needed), then, when gnuplot is installed, the pictures of the
# hand-made reports and of the bundled example run by kovarin and tessoma.
# Exit status 77 (skipped) when gnuplot is absent, after the number checks.
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
plot=$ORBIT_SOURCE_DIR/scripts/plot_report.sh
fixtures=$ORBIT_SOURCE_DIR/tests/users/fixtures
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-plot.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

expect_file() {  # file, expected content on standard input
  cat >"$scratch/expected"
  diff -u "$scratch/expected" "$1" || fail "$(basename "$1") differs from the expected numbers"
}

# 1. The numbers, from the hand-made reports.
sh "$plot" --data-only -o "$scratch/data" "$fixtures/kovarin_small.prt" "$fixtures/tessoma_small.prt" \
  >"$scratch/data.log" || { cat "$scratch/data.log"; fail "plot_report.sh --data-only"; }
grep -q 'kovarin_small.prt: kovarin report of E31, 4 compared epochs (largest |d| 12.003 m), 3 residual rows of iteration 4 (RMS 0.057 m)' \
  "$scratch/data.log" || { cat "$scratch/data.log"; fail "summary line of the kovarin report"; }

# The prediction lines: times as seconds since 1970 (2020-03-02 0h UTC is
# 1583107200), dX dY dZ as printed and the distance; seconds with decimals
# (12:00:30.50) are kept.
expect_file "$scratch/data/kovarin_small_prediction.dat" <<'END'
# unix_time_utc dX_m dY_m dZ_m distance_m
1583107200.00 1.500 -1.500 0.000 2.121
1583107500.00 3.000 4.000 0.000 5.000
1583150430.50 -2.000 2.000 -1.000 3.000
1583193600.00 0.250 -0.125 12.000 12.003
END
# Only the table of iteration 4, whose third row has a before value that
# fills its whole field and so touches the point number.
expect_file "$scratch/data/kovarin_small_residuals.dat" <<'END'
# observation point X_before_m X_after_m Y_before_m Y_after_m Z_before_m Z_after_m
1 1 0.011 0.012 -0.021 -0.022 0.031 0.032
2 4 -0.041 -0.042 0.051 0.052 -0.061 -0.062
3 7 10000000.500 0.072 -0.081 -0.082 0.091 0.092
END
# TRS positions along the axes and a 3-4-5 triangle: radius, longitude and
# geocentric latitude by construction; the CRS columns are not used.
expect_file "$scratch/data/tessoma_small_radius.dat" <<'END'
# unix_time_utc radius_km longitude_deg latitude_deg
1583107200.00 20000.000000 0.000000 0.000000
1583110800.00 25000.000000 90.000000 0.000000
1583114400.00 30000.000000 180.000000 0.000000
1583118000.00 20000.000000 -90.000000 -53.130102
1583121600.00 5000.000000 53.130102 0.000000
END
# The track breaks where the longitude wraps (180 -> -90 deg).
expect_file "$scratch/data/tessoma_small_groundtrack.dat" <<'END'
# longitude_deg latitude_deg
0.000000 0.000000
90.000000 0.000000
180.000000 0.000000

-90.000000 -53.130102
53.130102 0.000000
END

# A file that is no report is refused.
printf 'nothing to plot\n' >"$scratch/other.prt"
if sh "$plot" --data-only -o "$scratch/data" "$scratch/other.prt" 2>/dev/null; then
  fail "a file without report blocks was accepted"
fi

if ! command -v gnuplot >/dev/null 2>&1; then
  echo "gnuplot not installed: the pictures are not rendered (numbers checked)"
  exit 77
fi

is_png() {  # a PNG signature and more than a blank canvas
  [ -f "$1" ] || fail "$(basename "$1") not written"
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$(basename "$1") is not a PNG"
  [ "$(wc -c <"$1")" -gt 10000 ] || fail "$(basename "$1") is nearly empty"
}

# 2. Pictures of the hand-made reports.
sh "$plot" -o "$scratch/small" "$fixtures/kovarin_small.prt" "$fixtures/tessoma_small.prt" >/dev/null
for name in kovarin_small_prediction kovarin_small_residuals tessoma_small_radius tessoma_small_groundtrack; do
  is_png "$scratch/small/$name.png"
done

# 3. The bundled example, both programs at once, each in its own working
# directory (they share the names of their scratch files), then the
# pictures beside the reports.
for program in kovarin tessoma; do
  mkdir "$scratch/$program"
  cp "$ORBIT_SOURCE_DIR"/examples/* "$scratch/$program/"
done
(cd "$scratch/kovarin" && "$ORBIT_BINARY_DIR/kovarin" >kovarin.out 2>&1) &
kovarin_job=$!
(cd "$scratch/tessoma" && "$ORBIT_BINARY_DIR/tessoma" >tessoma.out 2>&1) &
tessoma_job=$!
wait $kovarin_job || { tail "$scratch/kovarin/kovarin.out"; fail "kovarin on the example"; }
wait $tessoma_job || { tail "$scratch/tessoma/tessoma.out"; fail "tessoma on the example"; }
example=$scratch/pictures
sh "$plot" -o "$example" "$scratch/kovarin/kovarin.prt" "$scratch/tessoma/tessoma.prt" ||
  fail "plot_report.sh on the example"
for name in kovarin_prediction kovarin_residuals tessoma_radius tessoma_groundtrack; do
  is_png "$example/$name.png"
done
# The example's comparison day and hourly grids give full tables.
[ "$(($(wc -l <"$example/kovarin_prediction.dat") - 1))" -eq 288 ] || fail "kovarin example: not 288 compared epochs"
[ "$(($(wc -l <"$example/kovarin_residuals.dat") - 1))" -eq 288 ] || fail "kovarin example: not 288 residual rows"
[ "$(($(wc -l <"$example/tessoma_radius.dat") - 1))" -eq 24 ] || fail "tessoma example: not 24 tabulated epochs"
# With the CSV files beside the report: the radial, along-track and
# cross-track differences of every compared epoch, and the epoch of every
# residual row (2020-03-01 0h UTC is 1583020800, then every 300 s).
[ "$(($(wc -l <"$example/kovarin_rac.dat") - 1))" -eq 288 ] || fail "kovarin example: not 288 radial/along/cross rows"
head -n 3 "$example/kovarin_residuals.dat" | awk 'NR == 1 && $NF != "unix_time_utc" { exit 1 }
  NR == 2 && $NF != "1583020800.00" { exit 1 } NR == 3 && $NF != "1583021100.00" { exit 1 }' ||
  fail "kovarin example: the residual rows have no epochs"
# The object's name, from the report.
sh "$plot" --data-only -o "$scratch/named" "$scratch/kovarin/kovarin.prt" | grep -q 'kovarin report of E31,' ||
  fail "the object's name is not taken from the report"
echo "plot test passed"
