#!/usr/bin/python3
"""The window score of a force model: fit every window of N consecutive days
of daily SP3 files, predict each D days, and tabulate per object and
prediction day the RMS over windows of the daily 3-D RMS and its median.

    scripts/window_score.py [options] DATADIR

DATADIR holds the daily SP3 files (one day each, any name ending in .sp3,
matched by --sp3), their ERP files and the file with elements.  Each SP3
file's day is the date of its first epoch (header line 1); its ERP file is
the one in DATADIR whose name ends in <GPS week>7.erp (the week of header
line 2), or --erp for all.  The days must follow one another; a window
starts on every day from which N fitting days and D prediction days lie in
the span.  Each run is kovarin in a directory of its own,
OUT/<object>/<first fitting day>/, with its settings file written from the
window's files and the keyword lines given by --line (the model's words,
e.g. --line 'model precise ecom2').

Options:
  --objects LIST  comma-separated objects, each the pattern of its name line
                  in the file with elements; its SP3 pattern is P<object>
                  (default E11,E12,J01)
  --window N      fitting days per window (default 2)
  --predict D     prediction days per window (default 7)
  --line TEXT     a line of the keyword block (repeatable; default none:
                  the classic model)
  --elements F    the file with elements in DATADIR (default
                  tle_gnss_121101.txt); '' starts every fit from the SP3
                  positions alone
  --sp3 GLOB      the daily SP3 files in DATADIR (default tum*.sp3)
  --erp F         one ERP file in DATADIR for every day
  -j JOBS         runs at the same time (default 6); each run has
                  ORBIT_THREADS=1 unless ORBIT_THREADS is set
  -o OUT          the working directories (default ./windows; emptied)
  -p PROGRAM      the kovarin to run (default: build/kovarin of this tree)
  --csv F         also write every window's daily 3-D RMS to F

A window fails when kovarin ends with a status other than 0 or writes no
summary; failed windows are named on their object's line and left out of
the figures.  A prediction day on which the object has no SP3 position (a
file without it) is left out of that day's figures, and so are the days
after it: a product leaves a satellite out on the day of a manoeuvre, and
the orbit fitted before it does not hold after it (QZS-1 changed its mean
motion by 5e-4 revolutions a day on 2012-11-07, 130 km along the orbit a
day).  Such windows are named on their object's line as cut.  Exit status 0 when
every run succeeded, 1 when some window failed, 2 on a usage error.
"""

import argparse
import concurrent.futures
import datetime
import fnmatch
import json
import math
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    print("window_score.py: " + message, file=sys.stderr)
    sys.exit(2)


def sp3_day(path):
    """The date of the first epoch and the GPS week of an SP3 file."""
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            first, second = f.readline(), f.readline()
        fields = first[3:].split()
        day = datetime.date(int(fields[0]), int(fields[1]), int(fields[2]))
        week = int(second[2:].split()[0])
    except (OSError, ValueError, IndexError) as e:
        fail("cannot read the first epoch and GPS week of '%s': %s" % (path, e))
    return day, week


def daily_files(data, pattern, erp):
    names = sorted(n for n in os.listdir(data) if fnmatch.fnmatch(n, pattern))
    if not names:
        fail("no SP3 file '%s' in %s" % (pattern, data))
    days = []
    for name in names:
        day, week = sp3_day(os.path.join(data, name))
        if erp:
            erp_name = erp
        else:
            found = [n for n in os.listdir(data) if n.endswith("%04d7.erp" % week)]
            if len(found) != 1:
                fail("no single ERP file of GPS week %d (*%04d7.erp) in %s for %s" % (week, week, data, name))
            erp_name = found[0]
        days.append((day, name, erp_name))
    days.sort()
    for (a, na, _), (b, nb, _) in zip(days, days[1:]):
        if (b - a).days != 1:
            fail("the days of '%s' (%s) and '%s' (%s) do not follow one another" % (na, a, nb, b))
    return days


def settings(obj, elements, fitting, predicted, lines):
    text = ["window %s %s" % (obj, fitting[0][0].isoformat()), elements, obj, "P" + obj,
            "%d  fitting" % len(fitting)]
    for _, sp3, erp in fitting:
        text += [sp3, erp]
    text.append("%d  comparison" % len(predicted))
    for _, sp3, erp in predicted:
        text += [sp3, erp]
    return "\n".join(text + list(lines)) + "\n"


def run_window(program, data, folder, ini, used):
    os.makedirs(folder)
    for name in used:
        os.symlink(os.path.join(data, name), os.path.join(folder, name))
    with open(os.path.join(folder, "kovarin.ini"), "w") as f:
        f.write(ini)
    env = dict(os.environ)
    env.setdefault("ORBIT_THREADS", "1")
    with open(os.path.join(folder, "console.txt"), "w") as out, \
            open(os.path.join(folder, "errors.txt"), "w") as err:
        status = subprocess.call([program], cwd=folder, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env)
    summary = os.path.join(folder, "kovarin.json")
    if status != 0 or not os.path.exists(summary):
        with open(os.path.join(folder, "errors.txt")) as f:
            why = f.read().strip().splitlines()
        return status, None, why[-1] if why else "no summary"
    with open(summary) as f:
        j = json.load(f)
    return status, {c["file"]: c["rms_3d_m"] for c in j.get("comparison", [])}, ""


def main():
    ap = argparse.ArgumentParser(add_help=True, usage=__doc__)
    ap.add_argument("data")
    ap.add_argument("--objects", default="E11,E12,J01")
    ap.add_argument("--window", type=int, default=2)
    ap.add_argument("--predict", type=int, default=7)
    ap.add_argument("--line", action="append", default=[])
    ap.add_argument("--elements", default="tle_gnss_121101.txt")
    ap.add_argument("--sp3", default="tum*.sp3")
    ap.add_argument("--erp", default="")
    ap.add_argument("-j", type=int, default=6)
    ap.add_argument("-o", default="windows")
    ap.add_argument("-p", default=os.path.join(HERE, "..", "build", "kovarin"))
    ap.add_argument("--csv", default="")
    a = ap.parse_args()
    if a.window < 1 or a.predict < 1 or a.j < 1:
        fail("--window, --predict and -j take whole numbers of at least 1")
    program = os.path.abspath(a.p)
    if not os.access(program, os.X_OK):
        fail("no program '%s'" % program)
    data = os.path.abspath(a.data)
    days = daily_files(data, a.sp3, a.erp)
    objects = [o for o in a.objects.split(",") if o]
    starts = range(0, len(days) - a.window - a.predict + 1)
    if not starts:
        fail("%d days hold no window of %d days and %d predicted" % (len(days), a.window, a.predict))
    out = os.path.abspath(a.o)
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)

    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.j) as pool:
        for obj in objects:
            for s in starts:
                fitting = days[s:s + a.window]
                predicted = days[s + a.window:s + a.window + a.predict]
                used = {n for _, sp3, erp in fitting + predicted for n in (sp3, erp)}
                if a.elements:
                    used.add(a.elements)
                folder = os.path.join(out, obj, fitting[0][0].isoformat())
                ini = settings(obj, a.elements, fitting, predicted, a.line)
                jobs[(obj, s)] = (pool.submit(run_window, program, data, folder, ini, used), predicted)

    any_failed = False
    rows = []
    model = " / ".join(a.line) if a.line else "(no keyword lines: classic)"
    print("window score: %s; %d-day windows %s to %s, each predicted %d days; per prediction day the RMS over "
          "windows of the daily 3-D RMS, m (median in brackets)" %
          (model, a.window, days[starts[0]][0], days[starts[-1]][0], a.predict))
    print("%-8s %s  windows" % ("object", " ".join("%15s" % ("day %d" % (k + 1)) for k in range(a.predict))))
    for obj in objects:
        per_day = [[] for _ in range(a.predict)]
        failed = []
        cut = []
        for s in starts:
            future, predicted = jobs[(obj, s)]
            status, rms, why = future.result()
            first = days[s][0].isoformat()
            if rms is None:
                failed.append("%s (status %d: %s)" % (first, status, why))
                continue
            for k, (_, sp3, _) in enumerate(predicted):
                if sp3 not in rms:
                    if k + 1 < len(predicted):
                        cut.append("%s (no position on day %d, %s)" % (first, k + 1, sp3))
                    break
                per_day[k].append(rms[sp3])
                rows.append((obj, first, k + 1, sp3, rms[sp3]))
        cells = []
        for values in per_day:
            if values:
                r = math.sqrt(sum(v * v for v in values) / len(values))
                cells.append("%6.2f (%6.2f)" % (r, statistics.median(values)))
            else:
                cells.append("%15s" % "-")
        print("%-8s %s  %d of %d" % (obj, " ".join(cells), len(starts) - len(failed), len(starts)))
        if failed:
            any_failed = True
            print("         failed: " + "; ".join(failed))
        if cut:
            print("         cut: " + "; ".join(cut))
    if a.csv:
        with open(a.csv, "w") as f:
            f.write("object,first_fitting_day,prediction_day,file,rms_3d_m\n")
            for r in rows:
                f.write("%s,%s,%d,%s,%.6f\n" % r)
    return 1 if any_failed else 0


if __name__ == "__main__":
    sys.exit(main())
