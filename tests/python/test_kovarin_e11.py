"""The shared case E11 fitted from Python against kovarin's report and
summary: the RMS lines, the state and coefficient after every iteration,
the parameters with their formal standard deviations, the residual table of
the last iteration, the element table and the comparison lines agree to
every printed digit."""
import csv
import decimal
import json
import pickle
import re

import numpy as np

import orbitlib
from conftest import exponential, fixed, run_program

SETTINGS = """E11: fit 2012-11-01, compare 2012-11-02 and 2012-11-03
tle_gnss_121101.txt
E11
PE11
1              fitting SP3 files
tum17124.sp3
igs17127.erp
2              comparison SP3 files
tum17125.sp3
igs17127.erp
tum17126.sp3
igs17127.erp
"""


def block_after(lines, start, heading):
    """Index of the first line at or after start that equals heading."""
    return next(i for i in range(start, len(lines)) if lines[i] == heading)


def test_e11_from_python_matches_kovarin(shared_dir, monkeypatch):
    report = run_program(shared_dir, "kovarin", SETTINGS)
    monkeypatch.chdir(shared_dir)
    tle = orbitlib.read_two_line_set("tle_gnss_121101.txt", "E11")
    fit = orbitlib.fit(orbitlib.read_observations("PE11", [("tum17124.sp3", "igs17127.erp")]), tle, threads=3)
    later = orbitlib.read_observations("PE11", [("tum17125.sp3", "igs17127.erp"), ("tum17126.sp3", "igs17127.erp")])
    comparison = fit.compare(later)

    # The initial state of the two-line models at the set's epoch.
    i = report.index("position km velosity km/s")
    assert report[i + 1].split() == [fixed(tle.epoch, 8)] + [fixed(x, 8) for x in tle.position]
    assert report[i + 2].split() == [fixed(x, 8) for x in tle.velocity]

    # Per iteration: the RMS line, the range of the residuals and the state
    # and coefficient after improving.
    assert len(fit.iterations) == 4
    start = 0
    for iteration in fit.iterations:
        start = block_after(report, start, " iteration number   %d" % iteration.number)
        rms = next(line for line in report[start:] if line.startswith("  RMS error in metr"))
        assert rms.split()[-1] == fixed(iteration.rms_after, 3)
        spread = next(line for line in report[start:] if line.startswith("  residuals    from")).split()
        assert [spread[2], spread[4]] == [fixed(iteration.smallest, 3), fixed(iteration.largest, 3)]
        improved = block_after(report, start, " after improving")
        assert report[improved + 3].split() == [fixed(fit.fit_epoch, 10)]
        for k in range(3):
            numbers = report[improved + 4 + k].split()
            assert numbers[1] == fixed(iteration.state.position[k], 15)
            assert numbers[3] == fixed(iteration.state.velocity[k], 15)
        assert report[improved + 8].split()[0] == exponential(iteration.reflection_coefficient, 11)
    assert np.array_equal(fit.rms, [it.rms_after for it in fit.iterations])

    # The last iteration's state is the improved state and parameters.
    p = fit.parameters
    assert [p[n].value for n in ("x", "y", "z")] == list(fit.state.position)
    assert [p[n].value for n in ("vx", "vy", "vz")] == list(fit.state.velocity)
    assert p["ReflectionCoefficient"].value == fit.reflection_coefficient
    assert all(p[n].sigma > 0 for n in p)
    # kovarin's summary holds the parameters, their formal standard
    # deviations and the RMS values with 17 significant digits.
    summary = json.loads((shared_dir / "kovarin.json").read_text(), parse_float=decimal.Decimal)["fit"]
    assert [(q["name"], q["unit"]) for q in summary["parameters"]] == [(n, p[n].unit) for n in p]
    assert [q["value"] for q in summary["parameters"]] == [digits17(p[n].value) for n in p]
    assert [q["standard_deviation"] for q in summary["parameters"]] == [digits17(p[n].sigma) for n in p]
    assert summary["rms_per_iteration_m"] == [digits17(v) for v in fit.rms]

    # The residual table of the last iteration, one line per observation.
    table = block_after(report, start, "           before     after        before     after        before     after  ")
    rows = report[table + 2: table + 2 + len(fit.residuals)]
    for row, before, after in zip(rows, fit.residuals_before, fit.residuals):
        numbers = row.replace(" m", "").split()
        assert numbers[1:] == [fixed(v, 3) for pair in zip(before, after) for v in pair]

    # The element table: before, after, before minus after.
    t = next(i for i in range(improved, len(report)) if report[i].startswith(" t "))
    assert report[t].split() == ["t", fixed(fit.initial_elements.epoch, 10), fixed(fit.elements.epoch, 10)]
    for k, name in enumerate(["eccentricity", "inclination", "node", "perigee", "mean_anomaly", "mean_motion"]):
        a, b = getattr(fit.initial_elements, name), getattr(fit.elements, name)
        assert report[t + 1 + k].split()[1:] == [fixed(a, 10), fixed(b, 10), fixed(a - b, 10)]

    # The comparison lines: the UTC epoch and predicted minus observed, m.
    lines = report[report.index(" to prognoz and to compare positions in metr") + 2:]
    assert len(lines) == len(comparison)
    for line, when, d in zip(lines, comparison.epochs_datetime, comparison.differences):
        fields = line.replace(" m", "").split()
        stamp = re.split(r"[-T:]", str(when))
        assert [int(v) for v in fields[:5]] == [int(v) for v in stamp[:5]]
        assert fields[5] == "%.2f" % float(stamp[5])
        assert fields[6:] == [fixed(v, 3) for v in d]

    # kovarin.csv: the predicted TRS position and the radial, along-track
    # and cross-track differences of each comparison line.
    with open(shared_dir / "kovarin.csv", newline="") as table:
        rows = list(csv.DictReader(table))
    assert len(rows) == len(comparison)
    for row, predicted, rac in zip(rows, comparison.prediction.trs_position, comparison.rac):
        assert [row["pred_x_km"], row["pred_y_km"], row["pred_z_km"]] == [fixed(v, 6) for v in predicted]
        assert [row["radial_m"], row["along_m"], row["cross_m"]] == [fixed(v, 3) for v in rac]

    # The deviations of the predicted positions: per comparison file the RMS
    # of the module's is kovarin's (the same covariance along the same
    # passes), predicted and formal; a pickled fit gives the same.
    days = json.loads((shared_dir / "kovarin.json").read_text())["comparison"]
    files = [row["file"] for row in rows]
    for day in days:
        mine = [k for k, f in enumerate(files) if f == day["file"]]
        for key, values in (("sigma_3d_m", comparison.sigma), ("formal_sigma_3d_m", comparison.formal_sigma)):
            rms = float(np.sqrt(np.mean(np.asarray(values, dtype=float)[mine] ** 2)))
            assert abs(rms - day[key]) <= 1e-9 * day[key], (day["file"], key)
        along = float(np.sqrt(np.mean(np.asarray(comparison.prediction.sigma_rac, dtype=float)[mine, 1] ** 2)))
        assert abs(along - day["sigma_along_m"]) <= 1e-9 * day["sigma_along_m"]
    again = pickle.loads(pickle.dumps(fit)).compare(later)
    assert np.array_equal(again.sigma, comparison.sigma)



def digits17(x):
    """x rounded to 17 significant digits from its whole longdouble value."""
    return decimal.Decimal(np.format_float_scientific(np.longdouble(x), precision=16, unique=False))


def test_e11_with_the_precise_model_from_python_matches_kovarin(shared_dir, monkeypatch):
    """The precise model (settings line "model precise", the fitting list's
    ERP file): RMS lines, parameters with their deviations, the element
    table and the comparison lines."""
    report = run_program(shared_dir, "kovarin", SETTINGS + "model precise\n")
    monkeypatch.chdir(shared_dir)
    tle = orbitlib.read_two_line_set("tle_gnss_121101.txt", "E11")
    fit = orbitlib.fit(orbitlib.read_observations("PE11", [("tum17124.sp3", "igs17127.erp")]), tle,
                       model="precise", threads=4, erp=["igs17127.erp"])
    later = orbitlib.read_observations("PE11", [("tum17125.sp3", "igs17127.erp"), ("tum17126.sp3", "igs17127.erp")])
    comparison = fit.compare(later)

    rms = [line.split()[-1] for line in report if line.startswith("  RMS error in metr")]
    assert rms == [fixed(v, 3) for v in fit.rms]
    p = fit.parameters
    assert list(p) == ["x", "y", "z", "vx", "vy", "vz", "D0", "Y0", "B0", "Bc", "Bs"]
    summary = json.loads((shared_dir / "kovarin.json").read_text(), parse_float=decimal.Decimal)["fit"]
    assert [q["name"] for q in summary["parameters"]] == list(p)
    assert [q["value"] for q in summary["parameters"]] == [digits17(p[n].value) for n in p]
    assert [q["standard_deviation"] for q in summary["parameters"]] == [digits17(p[n].sigma) for n in p]

    t = next(i for i in range(len(report)) if report[i].startswith(" t ") and len(report[i].split()) == 3)
    for k, name in enumerate(["eccentricity", "inclination", "node", "perigee", "mean_anomaly", "mean_motion"]):
        a, b = getattr(fit.initial_elements, name), getattr(fit.elements, name)
        assert report[t + 1 + k].split()[1:] == [fixed(a, 10), fixed(b, 10), fixed(a - b, 10)]

    lines = report[report.index(" to prognoz and to compare positions in metr") + 2:]
    assert len(lines) == len(comparison)
    for line, d in zip(lines, comparison.differences):
        assert line.replace(" m", "").split()[6:] == [fixed(v, 3) for v in d]
