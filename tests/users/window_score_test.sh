#!/bin/sh
# scripts/window_score.py on four days of the shared data (2012-11-06 to
# 11-09, one-day windows each predicted two days): E11 has every day;
# QZS-1 (J01) has no position on 11-07, so the window of 11-06 is cut
# there and the window of 11-07 fails (nothing to fit).
# Environment: ORBIT_SOURCE_DIR, ORBIT_BINARY_DIR (set by CTest).
set -eu
: "${ORBIT_SOURCE_DIR:?}" "${ORBIT_BINARY_DIR:?}"
shared=$ORBIT_SOURCE_DIR/../shared/data
for f in tle_gnss_121101.txt tum17132.sp3 tum17133.sp3 tum17134.sp3 tum17135.sp3 c0417137.erp; do
  [ -f "$shared/$f" ] || { echo "skipped: no $shared/$f"; exit 77; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orbit-windows.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$scratch/data"
for f in tle_gnss_121101.txt tum17132.sp3 tum17133.sp3 tum17134.sp3 tum17135.sp3 c0417137.erp; do
  cp "$shared/$f" "$scratch/data/"
done

status=0
/usr/bin/python3 "$ORBIT_SOURCE_DIR/scripts/window_score.py" --objects E11,J01 --window 1 --predict 2 -j 3 \
  --line 'model precise ecom2' -o "$scratch/runs" -p "$ORBIT_BINARY_DIR/kovarin" --csv "$scratch/all.csv" \
  "$scratch/data" >"$scratch/out.txt" 2>&1 || status=$?
cat "$scratch/out.txt"
[ "$status" -eq 1 ] || fail "exit status $status, not 1 (a window failed)"
grep -q "model precise ecom2; 1-day windows 2012-11-06 to 2012-11-07, each predicted 2 days" "$scratch/out.txt" ||
  fail "the title names the model and the windows"
grep -q '^E11 .* 2 of 2$' "$scratch/out.txt" || fail "both E11 windows counted"
grep -q "failed: 2012-11-07 (status 1: kovarin: stopped: no position of the object 'PJ01'" "$scratch/out.txt" ||
  fail "the J01 window without positions is named as failed"
grep -q 'cut: 2012-11-06 (no position on day 1, tum17133.sp3)' "$scratch/out.txt" ||
  fail "the J01 window is cut at the day without positions"
# Every E11 window's day in the table of all windows, no J01 day (the day
# after the gap is left out), and each the 3-D RMS of that run's summary.
[ "$(grep -c '^E11,' "$scratch/all.csv")" -eq 4 ] || fail "four E11 rows"
! grep -q '^J01,' "$scratch/all.csv" || fail "no J01 row"
/usr/bin/python3 - "$scratch" <<'END' || fail "the rows are the runs' 3-D RMS"
import csv, json, math, sys
root = sys.argv[1]
rows = list(csv.DictReader(open(root + "/all.csv")))
for r in rows:
    summary = json.load(open("%s/runs/%s/%s/kovarin.json" % (root, r["object"], r["first_fitting_day"])))
    rms = {c["file"]: c["rms_3d_m"] for c in summary["comparison"]}
    assert abs(rms[r["file"]] - float(r["rms_3d_m"])) < 1e-6, r
    assert 0 < float(r["rms_3d_m"]) < 5, r  # a one-day fit of E11 predicts to metres
day1 = [float(r["rms_3d_m"]) for r in rows if r["prediction_day"] == "1"]
line = [l for l in open(root + "/out.txt") if l.startswith("E11")][0]
assert line.split()[1] == "%.2f" % math.sqrt(sum(x * x for x in day1) / len(day1)), line
END
echo "window score: ok"
