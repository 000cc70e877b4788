"""Independent reading of the files that tessoma and kovarin write for other
tools: an SP3-d parser of its own (columns of the format), the CSV tables
with the csv module (and pandas when it is installed), the JSON summary with
the json module.  Usage: check_files.py DIR [fine]; exits 1 with the
failures listed, 0 when every check holds."""
import csv
import datetime
import decimal
import json
import math
import os
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def read_sp3(path):
    """Header fields and per epoch (epoch text, P record, V record)."""
    with open(path) as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    header = {"version": lines[0][1], "flag": lines[0][2], "epochs": int(lines[0][32:39]),
              "frame": lines[0][46:51].strip(), "interval": float(lines[1][24:38])}
    for line in lines:
        if line.startswith("%c") and "time" not in header:
            header["time"] = line[9:12]
    records = []
    for line in lines:
        check(len(line) <= 80, "SP3 line longer than 80 columns: " + line)
        if line.startswith("*  "):
            records.append({"epoch": line[3:31]})
        elif line[0] in "PV" and records:
            values = [float(line[4 + 14 * k:18 + 14 * k]) for k in range(4)]
            records[-1][line[0]] = (line[1:4], values)
    check(lines[-1] == "EOF", "SP3 does not end with EOF")
    return header, records


def epoch_text(utc):
    """The SP3 epoch fields of an ISO 8601 UTC text."""
    date, time = utc.rstrip("Z").split("T")
    y, mo, d = (int(v) for v in date.split("-"))
    h, mi, s = time.split(":")
    return "%4d %2d %2d %2d %2d %11.8f" % (y, mo, d, int(h), int(mi), float(s))


def read_csv(path, columns):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    with open(path, newline="") as f:
        header = next(csv.reader(f))
    check(header == columns, "%s: columns %s" % (path, header))
    try:
        import pandas
        frame = pandas.read_csv(path)
        check(list(frame.columns) == columns, "pandas columns of " + path)
        check(len(frame) == len(rows), "pandas rows of " + path)
        numeric = [c for c in columns if c not in ("utc", "file")]
        check(all(frame[c].dtype.kind == "f" for c in numeric), "pandas: numeric columns of " + path)
        frame["utc"] = pandas.to_datetime(frame["utc"])
        print("pandas read %s: %d rows" % (os.path.basename(path), len(frame)))
    except ImportError:
        print("pandas not installed: its part skipped")
    return rows


EPHEMERIS = ["utc", "mjd_utc"] + ["%s_%s" % (frame, name) for frame in ("crs", "trs")
                                  for name in ("x_km", "y_km", "z_km", "vx_km_s", "vy_km_s", "vz_km_s")] + ["sigma_3d_m"]
COMPARISON = ["utc", "mjd_utc", "file", "pred_x_km", "pred_y_km", "pred_z_km", "obs_x_km", "obs_y_km",
              "obs_z_km", "dx_m", "dy_m", "dz_m", "radial_m", "along_m", "cross_m"]


def check_tessoma(directory):
    rows = read_csv(os.path.join(directory, "tessoma.csv"), EPHEMERIS)
    header, records = read_sp3(os.path.join(directory, "tessoma.sp3"))
    check(header["version"] == "d" and header["flag"] == "V", "SP3 version d with velocities")
    check(header["time"] == "UTC", "SP3 time system " + header.get("time", "?"))
    check(header["epochs"] == len(records) == len(rows), "SP3 epoch count %d, records %d, CSV rows %d"
          % (header["epochs"], len(records), len(rows)))
    worst_p = worst_v = 0.0
    for row, record in zip(rows, records):
        check(record["epoch"] == epoch_text(row["utc"]), "epoch %s vs %s" % (record["epoch"], row["utc"]))
        vehicle, p = record["P"]
        _, v = record["V"]
        check(p[3] == 999999.999999 and v[3] == 999999.999999, "clock fields absent")
        for k, axis in enumerate("xyz"):
            worst_p = max(worst_p, abs(p[k] - float(row["trs_%s_km" % axis])))
            worst_v = max(worst_v, abs(v[k] * 1e-4 - float(row["trs_v%s_km_s" % axis])))
    check(worst_p <= 0.5e-6 + 1e-9, "SP3 positions off the CSV by %.3g km" % worst_p)
    check(worst_v <= 0.5e-10 + 1e-12, "SP3 velocities off the CSV by %.3g km/s" % worst_v)
    print("tessoma.sp3: %d epochs (vehicle %s, frame %s, %.0f s), largest difference to the CSV %.2g mm, %.2g mm/s"
          % (len(records), vehicle, header["frame"], header["interval"], worst_p * 1e6, worst_v * 1e6))
    summary = json.load(open(os.path.join(directory, "tessoma.json")))
    check(summary["table_epochs"] == len(rows), "JSON table epochs")
    # The deviations: one entry per grid, their epochs adding up to the
    # table; the RMS of the CSV's sigma column over the rows is that of the
    # grids; the 3-D figures are the root sum of squares of the components
    # and the predicted ones no smaller than the formal ones.
    grids = summary["table_sigma"]
    check(sum(g["epochs"] for g in grids) == len(rows), "epochs of the grids' deviations")
    sigma = [float(r["sigma_3d_m"]) for r in rows]
    check(all(s > 0 for s in sigma), "positive deviations in tessoma.csv")
    rms = math.sqrt(sum(s * s for s in sigma) / len(sigma))
    grid_rms = math.sqrt(sum(g["epochs"] * g["sigma_3d_m"] ** 2 for g in grids) / len(rows))
    check(abs(rms - grid_rms) <= 1e-4 + 1e-4 * rms, "RMS of sigma_3d_m %.6g vs the grids' %.6g" % (rms, grid_rms))
    for g in grids:
        check_sigma_fields(g, "grid %d" % g["grid"])
    return rows


def rate_at(times, values, i):
    """The derivative at times[i] of the polynomial through the points:
    sum_j L_j'(t_i) x_j with L_j'(t_i) = prod_{m != i, j} (t_i - t_m) /
    prod_{m != j} (t_j - t_m) and L_i'(t_i) = sum_{m != i} 1 / (t_i - t_m)."""
    total = 0.0
    for j, tj in enumerate(times):
        if j == i:
            weight = sum(1.0 / (times[i] - tm) for m, tm in enumerate(times) if m != i)
        else:
            weight = 1.0
            for m, tm in enumerate(times):
                if m != j:
                    weight /= tj - tm
                if m not in (i, j):
                    weight *= times[i] - tm
        total += weight * values[j]
    return total


def seconds_of(utc):
    """Seconds of an ISO 8601 UTC text (to the millisecond) from its day's
    start, with the day as a count: exact for the epochs of a grid of whole
    seconds."""
    date, time = utc.rstrip("Z").split("T")
    y, mo, d = (int(v) for v in date.split("-"))
    h, mi, s = time.split(":")
    day = (datetime.date(y, mo, d) - datetime.date(2000, 1, 1)).days
    return decimal.Decimal(day * 86400 + int(h) * 3600 + int(mi) * 60) + decimal.Decimal(s)


def check_velocities(rows):
    """The derivative of the polynomial through five CSV positions against
    the CSV velocity at the middle one.  The rows hold the state at the grid
    epoch they name, whole seconds here, so the epochs are taken from the
    ISO text exactly (the MJD column, to 1e-11 day, would blur them by a
    microsecond, millimetres per second here)."""
    start = seconds_of(rows[0]["utc"])
    t = [float(seconds_of(r["utc"]) - start) for r in rows]
    # The CRS states: the rate of the polynomial of the integrator, to
    # 1e-10.  The TRS states too: the TRS velocity follows the rate of
    # UT1 - UTC that the TRS positions follow (about 1 ms a day, the length
    # of day, some 2.5e-8 km/s at a GNSS orbit if it were left out).
    bounds = {"crs": 1e-10, "trs": 2e-10}
    worst = {"crs": 0.0, "trs": 0.0}
    for i in range(2, len(rows) - 2):
        for frame in ("crs", "trs"):
            for axis in "xyz":
                x = [float(rows[i + k]["%s_%s_km" % (frame, axis)]) for k in range(-2, 3)]
                rate = rate_at(t[i - 2:i + 3], x, 2)
                worst[frame] = max(worst[frame], abs(rate - float(rows[i]["%s_v%s_km_s" % (frame, axis)])))
    for frame in ("crs", "trs"):
        check(worst[frame] < bounds[frame],
              "%s velocities off the rate of the positions by %.3g km/s" % (frame, worst[frame]))
    print("velocities against the rate of the positions: largest %.2g km/s (CRS), %.2g km/s (TRS)"
          % (worst["crs"], worst["trs"]))


def check_sigma_fields(entry, what):
    for prefix in ("", "formal_"):
        parts = [entry[prefix + "sigma_%s_m" % c] for c in ("radial", "along", "cross")]
        total = entry[prefix + "sigma_3d_m"]
        check(all(p >= 0 for p in parts) and total > 0, what + ": " + prefix + "deviations")
        check(abs(math.sqrt(sum(p * p for p in parts)) - total) <= 1e-9 + 1e-9 * total,
              what + ": " + prefix + "sigma_3d_m is the root sum of squares of its components")
    check(entry["sigma_3d_m"] >= entry["formal_sigma_3d_m"], what + ": predicted below formal")


def check_kovarin(directory):
    rows = read_csv(os.path.join(directory, "kovarin.csv"), COMPARISON)
    summary = json.load(open(os.path.join(directory, "kovarin.json")))
    check(len(rows) > 0, "kovarin.csv rows")
    for row in rows:
        d = [float(row[c]) for c in ("dx_m", "dy_m", "dz_m")]
        rac = [float(row[c]) for c in ("radial_m", "along_m", "cross_m")]
        # The split is a rotation: the length stays; the radial part is the
        # difference along the predicted position in any frame.
        check(abs(math.hypot(*d) - math.hypot(*rac)) < 2e-3, "length of the difference at " + row["utc"])
        p = [float(row[c]) for c in ("pred_x_km", "pred_y_km", "pred_z_km")]
        radial = sum(a * b for a, b in zip(d, p)) / math.hypot(*p)
        check(abs(radial - rac[0]) < 2e-3, "radial part at " + row["utc"])
    for day in summary["comparison"]:
        mine = [r for r in rows if r["file"] == day["file"]]
        squares = [sum(float(r[c]) ** 2 for c in ("dx_m", "dy_m", "dz_m")) for r in mine]
        check(len(mine) == day["epochs"], "epochs of " + day["file"])
        check(abs(math.sqrt(sum(squares) / len(mine)) - day["rms_3d_m"]) < 2e-3, "3-D RMS of " + day["file"])
        check(abs(math.sqrt(max(squares)) - day["max_3d_m"]) < 2e-3, "3-D max of " + day["file"])
        for c in ("radial", "along", "cross"):
            rms = math.sqrt(sum(float(r[c + "_m"]) ** 2 for r in mine) / len(mine))
            check(abs(rms - day["rms_%s_m" % c]) < 2e-3, "%s RMS of %s" % (c, day["file"]))
        check_sigma_fields(day, day["file"])
    names = [p["name"] for p in summary["fit"]["parameters"]]
    check(len(names) >= 7 and names[:3] == ["x", "y", "z"], "parameters " + str(names))
    check(len(summary["fit"]["rms_per_iteration_m"]) == 4, "RMS per iteration")
    print("kovarin.csv: %d rows, kovarin.json: %d comparison files" % (len(rows), len(summary["comparison"])))


def main():
    directory = sys.argv[1]
    rows = check_tessoma(directory)
    if len(sys.argv) > 2 and sys.argv[2] == "fine":
        check_velocities(rows)
    else:
        check_kovarin(directory)
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
