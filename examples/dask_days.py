#!/usr/bin/python3
"""Fits of every object on every day on a dask.distributed cluster.

    python3 dask_days.py [options] --days FIRST LAST --sp3 TEMPLATE --erp TEMPLATE DATADIR OUT

One task per object and day: each reads the day's SP3 and ERP files (named
by the templates with the placeholders of many_objects.sh, e.g.
igs@GPSWEEK@@DOW@.sp3 and c0416297.erp; the files must be where every worker
sees them), fits the object from its SP3 positions (orbitlib.fit with no
initial orbit), and with --compare TEMPLATE compares the fit with that
day's file.  The FitResult and Comparison come back to the client by
pickling, every 80-bit value to the bit.  A task whose worker dies is run
again elsewhere (retries); a fit that fails is a row with its reason.

OUT/summary.csv holds one row per object and day in the columns of
many_objects.sh's summary.csv (program "orbitlib"); OUT/fits.pickle the
results themselves (a list of dicts, see fit_object_day).  With --table
STEP each task also tabulates its restored orbit (UTC, every STEP seconds
over the day --table-day days after the fitted one), as tessoma would on
that grid, and OUT/<YYYY-DDD>/day.sp3 is the merged SP3-d product of each
day's objects (the records of many_objects.sh --merge; the objects whose
fit failed are left out and named on standard output).

Options:
  --scheduler-file F   the cluster's scheduler file (dask-scheduler
                       --scheduler-file F); without it, a LocalCluster of
                       --workers processes on the loopback
  --workers N          workers of the LocalCluster (default 4)
  --threads N          threads of each fit (default 1)
  --objects A,B,...    the objects (SP3 vehicles, e.g. G01); default every
                       object of each day's SP3 file (its + lines)
  --model NAME         classic (default) or precise
  --retries N          runs of a task lost with its worker (default 3)
  --table STEP         tabulate every STEP seconds (a divisor of 86400)
  --table-day K        the table's day: K days after the fitted day (default 0)
"""
import argparse
import csv
import datetime
import os
import pickle
import sys

import numpy as np

import orbitlib

COLUMNS = ["day", "object", "sp3", "program", "status", "model", "fit_rms_m", "iterations", "converged",
           "edited_epochs", "file", "epochs", "rms_3d_m", "max_3d_m", "rms_radial_m", "rms_along_m",
           "rms_cross_m", "sigma_3d_m"]


def day_fields(day):
    """The placeholders of a datetime.date, as many_objects.sh forms them."""
    mjd = (day - datetime.date(1858, 11, 17)).days
    return {"YEAR": "%04d" % day.year, "YY": "%02d" % (day.year % 100),
            "DOY": "%03d" % day.timetuple().tm_yday, "MONTH": "%02d" % day.month, "DAY": "%02d" % day.day,
            "GPSWEEK": "%04d" % ((mjd - 44244) // 7), "DOW": "%d" % ((mjd - 44244) % 7)}


def expand(template, day):
    for key, value in day_fields(day).items():
        template = template.replace("@%s@" % key, value)
    return template


def folder_of(day):
    return "%04d-%03d" % (day.year, day.timetuple().tm_yday)


def sp3_objects(path):
    """The vehicles of an SP3 file's + lines (G01 ...)."""
    names = []
    with open(path) as f:
        for line in f:
            if line.startswith("*"):
                break
            if line.startswith("+"):
                names += [line[i:i + 3] for i in range(9, 60, 3)
                          if len(line[i:i + 3]) == 3 and line[i].isupper() and line[i + 1:i + 3].isdigit()]
    return names


def coordinate_system(path):
    """The coordinate system of an SP3 file (columns 47-51 of its first
    line), "ITRF" when it states none, as tessoma takes it."""
    with open(path) as f:
        system = f.readline()[46:51].strip()
    return system or "ITRF"


def table_epochs(day, step):
    """Every step seconds of a datetime.date from 0 h, UTC, as datetime64
    (the module reads them on the day's own scale, 86401 s on a day that
    ends with a leap second; the table then stops before 23:59:60)."""
    if step <= 0 or 86400 % step:
        raise ValueError("--table %s: the step is a divisor of 86400 s" % step)
    return np.datetime64(day.isoformat(), "s") + np.arange(86400 // step) * np.timedelta64(step, "s")


def fit_object_day(job):
    """One fit (run on a worker): job holds day, object, sp3, erp, compare,
    model, threads and table (UTC MJD epochs, or None).  Returns job with
    status 0 and the FitResult (fit), Comparison (comparison, or None) and
    the table's SP3 lines with its last observation and deviation (sp3, or
    None), or status 1 and the reason."""
    out = dict(job)
    pattern = "P" + job["object"]
    try:
        obs = orbitlib.read_observations(pattern, [(job["sp3"], job["erp"])])
        erp = [job["erp"]] if job["model"] == "precise" else None
        fit = orbitlib.fit(obs, None, model=job["model"], threads=job["threads"], erp=erp)
        comparison = None
        if job.get("compare"):
            later = orbitlib.read_observations(pattern, [(job["compare"], job["erp"])])
            comparison = fit.compare(later)
        table = None
        if job.get("table") is not None:
            p = fit.table(job["table"], erp=orbitlib.read_erp(job["erp"]))
            sigma = np.asarray(p.sigma, dtype=np.longdouble)
            table = {"vehicle": job["object"], "object": job["object"], "origin": job["day"] + "/" + job["object"],
                     "lines": orbitlib.sp3_lines(p, job["object"], coordinate_system(job["sp3"])),
                     "last_observation": fit.residual_epochs[-1],
                     "sigma_3d_m": float(np.sqrt(np.mean(sigma * sigma))) if len(sigma) else None}
        out.update(status=0, fit=fit, comparison=comparison, sp3=table, reason="")
    except (orbitlib.IoError, ValueError, RuntimeError) as error:
        out.update(status=1, fit=None, comparison=None, sp3=None, reason=str(error))
    return out


def fits_for(days, data, sp3_template, erp_template, compare_template=None, objects=None, model="classic",
              threads=1, table_step=None, table_day=0):
    """The tasks, in the order of the summary: day by day, object by object."""
    jobs = []
    for day in days:
        sp3 = os.path.join(data, expand(sp3_template, day))
        erp = os.path.join(data, expand(erp_template, day))
        compare = os.path.join(data, expand(compare_template, day)) if compare_template else None
        table = (table_epochs(day + datetime.timedelta(days=table_day), table_step)
                 if table_step is not None else None)
        for obj in (objects or sp3_objects(sp3)):
            jobs.append({"day": folder_of(day), "object": obj, "sp3": sp3, "erp": erp, "compare": compare,
                          "model": model, "threads": threads, "table": table})
    return jobs


def run(client, jobs, retries=3):
    """The fits on the cluster, gathered in the order of jobs."""
    futures = client.map(fit_object_day, jobs, retries=retries, pure=False)
    return client.gather(futures)


def text(x):
    """A value to 17 significant digits of its 80-bit value, as the programs'
    JSON summaries write them (so the rows of both are equal as text)."""
    return np.format_float_positional(np.longdouble(x), precision=17, unique=False, fractional=False, trim="-")


def summary_rows(results):
    rows = []
    for r in results:
        row = dict.fromkeys(COLUMNS, "")
        row.update(day=r["day"], object=r["object"], sp3="P" + r["object"], program="orbitlib",
                   status=str(r["status"]), model=r["model"])
        fit = r["fit"]
        if fit is not None:
            row.update(fit_rms_m=text(fit.rms[-1]), iterations=str(len(fit.rms)))
        c = r["comparison"]
        if c is not None:
            d = np.sqrt(np.sum(np.asarray(c.differences, dtype=np.longdouble) ** 2, axis=1))
            rac = np.asarray(c.rac, dtype=np.longdouble)
            rms = lambda v: text(np.sqrt(np.mean(v * v)))
            row.update(file=os.path.basename(r["compare"]), epochs=str(len(d)), rms_3d_m=rms(d),
                       max_3d_m=text(d.max()), rms_radial_m=rms(rac[:, 0]), rms_along_m=rms(rac[:, 1]),
                       rms_cross_m=rms(rac[:, 2]))
        rows.append(row)
    return rows


def write_products(results, out):
    """OUT/<day>/day.sp3 of each day's tables; the lines said of them."""
    said = []
    for day in sorted({r["day"] for r in results}):
        rows = [r for r in results if r["day"] == day]
        tables = [r["sp3"] for r in rows if r["status"] == 0 and r.get("sp3")]
        if not any("table" in r and r["table"] is not None for r in rows):
            continue
        folder = os.path.join(out, day)
        os.makedirs(folder, exist_ok=True)
        if tables:
            lines = orbitlib.merge_sp3(tables, restored_by="orbitlib.fit", merged_by="dask_days.py")
            orbitlib.write_lines(os.path.join(folder, "day.sp3"), lines)
            said.append("%s/day.sp3: %d objects" % (day, len(tables)))
        else:
            said.append("no %s/day.sp3: no object has a table" % day)
        left = [r["object"] for r in rows if r["status"] != 0]
        if left:
            said.append("left out of %s/day.sp3: %s" % (day, " ".join(left)))
    return said


def write_outputs(results, out):
    os.makedirs(out, exist_ok=True)
    for line in write_products(results, out):
        print(line)
    with open(os.path.join(out, "summary.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, COLUMNS, lineterminator="\n")
        w.writeheader()
        w.writerows(summary_rows(results))
    with open(os.path.join(out, "fits.pickle"), "wb") as f:
        pickle.dump(results, f)


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--days", nargs=2, required=True, metavar=("FIRST", "LAST"))
    p.add_argument("--sp3", required=True)
    p.add_argument("--erp", required=True)
    p.add_argument("--compare")
    p.add_argument("--scheduler-file")
    p.add_argument("--workers", type=int, default=4)
    p.add_argument("--threads", type=int, default=1)
    p.add_argument("--objects")
    p.add_argument("--model", default="classic")
    p.add_argument("--retries", type=int, default=3)
    p.add_argument("--table", type=int)
    p.add_argument("--table-day", type=int, default=0)
    p.add_argument("data")
    p.add_argument("out")
    a = p.parse_args(argv)
    first, last = (datetime.date.fromisoformat(d) for d in a.days)
    days = [first + datetime.timedelta(days=k) for k in range((last - first).days + 1)]
    jobs = fits_for(days, os.path.abspath(a.data), a.sp3, a.erp, a.compare,
                      a.objects.split(",") if a.objects else None, a.model, a.threads, a.table, a.table_day)
    from dask.distributed import Client, LocalCluster
    if a.scheduler_file:
        client = Client(scheduler_file=a.scheduler_file)
        cluster = None
    else:
        # Every listener on the loopback, the dashboards too.
        cluster = LocalCluster(n_workers=a.workers, threads_per_worker=1, host="127.0.0.1",
                               dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")
        client = Client(cluster)
    try:
        results = run(client, jobs, a.retries)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    write_outputs(results, a.out)
    failed = [r for r in results if r["status"] != 0]
    for r in failed:
        print("%s %s: %s" % (r["day"], r["object"], r["reason"]), file=sys.stderr)
    print("%d fits, %d failed; %s" % (len(results), len(failed), os.path.join(a.out, "summary.csv")))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
