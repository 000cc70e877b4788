"""examples/dask_days.py on a dask.distributed cluster started here: a
scheduler and two worker processes (each under its nanny) on the loopback.
The fits of the bundled example's two days for four copies of E31 come back
equal to the same fits run in this process, bit for bit; one worker is
killed while it runs a fit, and no result is lost.  Skipped without Debian
python3-distributed."""
import os
import pickle
import signal
import subprocess
import sys
import time

import pytest

from conftest import BINARY_DIR, SOURCE_DIR

distributed = pytest.importorskip("distributed", reason="dask.distributed is not installed (Debian: python3-distributed)")

# The driver is a script of examples/, imported from there.
sys.path.insert(0, str(SOURCE_DIR / "examples"))
import dask_days  # noqa: E402

OBJECTS = ["E31", "E32", "E33", "E34"]


@pytest.fixture
def data(tmp_path):
    """The example's SP3 files with copies of PE31 as PE32 ... PE34."""
    target = tmp_path / "data"
    target.mkdir()
    for name in ["exm0301.sp3", "exm0302.sp3"]:
        lines = []
        for line in (SOURCE_DIR / "examples" / name).read_text().splitlines(keepends=True):
            lines.append(line)
            if line.startswith("PE31"):
                lines += ["P" + o + line[4:] for o in OBJECTS[1:]]
        (target / name).write_text("".join(lines))
    (target / "exm0301.erp").write_bytes((SOURCE_DIR / "examples" / "exm0301.erp").read_bytes())
    return target


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and two workers, every listener on 127.0.0.1; stopped by
    their pids, workers first."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(SOURCE_DIR / "examples"), env.get("PYTHONPATH", "")])
    scheduler_file = tmp_path / "scheduler.json"
    common = ["--dashboard-address", "127.0.0.1:0"]
    procs = []
    log = open(tmp_path / "cluster.log", "w")
    try:
        procs.append(subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                                       "--port", "0", "--scheduler-file", str(scheduler_file)] + common,
                                      env=env, stdout=log, stderr=log))
        for k in range(2):
            procs.append(subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker", "--host", "127.0.0.1",
                                           "--scheduler-file", str(scheduler_file), "--nthreads", "1",
                                           "--local-directory", str(tmp_path / ("worker%d" % k))] + common,
                                          env=env, stdout=log, stderr=log))
        deadline = time.monotonic() + 60
        while not scheduler_file.exists():
            assert time.monotonic() < deadline, "no scheduler file after 60 s"
            time.sleep(0.05)
        client = distributed.Client(scheduler_file=str(scheduler_file))
        client.wait_for_workers(2, timeout=60)
        yield client
        client.close()
    finally:
        for p in reversed(procs):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        log.close()


def test_fits_on_the_cluster_equal_the_local_ones_and_survive_a_lost_worker(cluster, data):
    import datetime
    days = [datetime.date(2020, 3, 1), datetime.date(2020, 3, 2)]
    jobs = dask_days.fits_for(days, str(data), "exm03@DAY@.sp3", "exm0301.erp", "exm0302.sp3", OBJECTS)
    assert len(jobs) == 8

    futures = cluster.map(dask_days.fit_object_day, jobs, retries=3, pure=False)
    # Kill the worker process (not its nanny) that runs a fit now.
    victim = None
    deadline = time.monotonic() + 60
    while victim is None:
        assert time.monotonic() < deadline, "no fit started within 60 s"
        busy = [w for w, tasks in cluster.processing().items() if tasks]
        if busy and any(f.status == "pending" for f in futures):
            victim = cluster.run(os.getpid, workers=busy[:1])[busy[0]]
        else:
            time.sleep(0.02)
    os.kill(victim, signal.SIGKILL)
    results = cluster.gather(futures)

    local = [dask_days.fit_object_day(s) for s in jobs]
    assert [(r["day"], r["object"]) for r in results] == [(s["day"], s["object"]) for s in jobs]
    for r, l in zip(results, local):
        assert r["status"] == 0 and l["status"] == 0, (r["reason"], l["reason"])
        assert pickle.dumps(r["fit"]) == pickle.dumps(l["fit"]), (r["day"], r["object"])
        assert pickle.dumps(r["comparison"]) == pickle.dumps(l["comparison"]), (r["day"], r["object"])
    # The copies of one orbit under four names fit alike.
    for day in ("2020-061", "2020-062"):
        fits = [pickle.dumps(r["fit"].state) for r in results if r["day"] == day]
        assert len(set(fits)) == 1
    # The worker came back under its nanny.
    cluster.wait_for_workers(2, timeout=60)
    assert victim not in cluster.run(os.getpid).values()


def test_summary_rows_and_failed_fits(data, tmp_path):
    import csv
    import datetime
    jobs = dask_days.fits_for([datetime.date(2020, 3, 1)], str(data), "exm03@DAY@.sp3", "exm0301.erp",
                                "exm0302.sp3", ["E31", "X99"])
    results = [dask_days.fit_object_day(s) for s in jobs]
    dask_days.write_outputs(results, str(tmp_path / "out"))
    with open(tmp_path / "out" / "summary.csv") as f:
        rows = list(csv.DictReader(f))
    assert [r["object"] for r in rows] == ["E31", "X99"]
    good, bad = rows
    assert good["status"] == "0" and good["epochs"] == "288" and good["file"] == "exm0302.sp3"
    assert float(good["fit_rms_m"]) == float(results[0]["fit"].rms[-1])
    assert 0.005 < float(good["fit_rms_m"]) < 0.02 and 0 < float(good["max_3d_m"]) < 5
    assert bad["status"] == "1" and bad["fit_rms_m"] == "" and "X99" in results[1]["reason"]
    # The row as kovarin's JSON summary gives it for the same fit from the
    # SP3 alone, digit for digit.
    import json
    run = tmp_path / "kovarin"
    run.mkdir()
    for name in ["exm0301.sp3", "exm0302.sp3", "exm0301.erp"]:
        (run / name).write_bytes((data / name).read_bytes())
    (run / "kovarin.ini").write_text("E31 from the SP3 alone\n\n\nPE31\n1\nexm0301.sp3\nexm0301.erp\n"
                                     "1\nexm0302.sp3\nexm0301.erp\n")
    subprocess.run([str(BINARY_DIR / "kovarin")], cwd=run, check=True, stdout=subprocess.DEVNULL)
    text = (run / "kovarin.json").read_text()
    summary = json.loads(text)
    comparison = summary["comparison"][0]
    # JSON numbers as written (json would round them to doubles first).
    import re
    written = lambda key: re.search(r'"%s": ([-0-9.e+]+)' % key, text).group(1)
    assert good["fit_rms_m"] == re.search(r'"rms_per_iteration_m": \[[^]]*?([-0-9.e+]+)\]', text).group(1)
    for column in ["rms_3d_m", "max_3d_m", "rms_radial_m", "rms_along_m", "rms_cross_m"]:
        assert good[column] == written(column), column
    assert int(good["epochs"]) == comparison["epochs"]
    with open(tmp_path / "out" / "fits.pickle", "rb") as f:
        again = pickle.load(f)
    assert pickle.dumps(again[0]["fit"]) == pickle.dumps(results[0]["fit"])
    assert dask_days.sp3_objects(str(SOURCE_DIR / "examples" / "exm0301.sp3")) == ["E31"]


def test_merged_product_of_the_cluster_equals_the_local_runners(cluster, data, tmp_path):
    """The tables made on the cluster, merged on the client, against
    many_objects.sh --merge of tessoma on the same grid: the same file but
    for the two comment lines that say who made it; a failed object is left
    out of both and named."""
    import datetime
    objects = ["E31", "E32", "X99", "E33"]
    jobs = dask_days.fits_for([datetime.date(2020, 3, 1)], str(data), "exm0301.sp3", "exm0301.erp", None, objects,
                              table_step=3600, table_day=1)
    results = cluster.gather(cluster.map(dask_days.fit_object_day, jobs, pure=False))
    out = tmp_path / "dask"
    said = dask_days.write_products(results, str(out))
    assert said == ["2020-061/day.sp3: 3 objects", "left out of 2020-061/day.sp3: X99"]

    template = tmp_path / "tessoma.ini"
    template.write_text("@OBJECT@ from the SP3 alone\n\n@OBJECT@\n@SP3ID@\n1\nexm0301.sp3\nexm0301.erp\n"
                        "1\n2020  3  2  0  0  0\n2020  3  2 23  0  0\n3600\n")
    listing = tmp_path / "objects.txt"
    listing.write_text("\n".join(objects) + "\n")
    local = tmp_path / "local"
    env = dict(os.environ, ORBIT_THREADS="1")
    run = subprocess.run(["sh", str(SOURCE_DIR / "scripts" / "many_objects.sh"), "--merge", "day.sp3", "-j", "2",
                          "-o", str(local), "-p", str(BINARY_DIR / "tessoma"), str(template), str(listing), str(data)],
                         env=env, capture_output=True, text=True)
    assert run.returncode == 1, run.stdout + run.stderr  # X99 failed
    assert "left out of day.sp3: X99" in run.stdout

    mine = (out / "2020-061" / "day.sp3").read_text().splitlines()
    theirs = (local / "day.sp3").read_text().splitlines()
    who = [k for k, (a, b) in enumerate(zip(mine, theirs)) if a != b]
    assert len(mine) == len(theirs) and len(who) == 2, who
    assert mine[who[0]] == "/* orbits of 3 objects restored by orbitlib.fit, merged by dask_days.py"
    assert mine[who[1]].startswith("/* each object's records as in its own table")
    # Every position after the fitted day is a prediction; the accuracy
    # exponents come from the predicted deviation.
    records = [line for line in mine if line.startswith("P")]
    assert len(records) == 72 and all(line[79] == "P" for line in records)
    exponents = [line for line in mine if line.startswith("++")][0].split()[1:4]
    assert all(int(e) > 0 for e in exponents), exponents
