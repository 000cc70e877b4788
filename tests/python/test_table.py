"""FitResult.table() is tessoma's table: on the bundled example, in both
models, its states are the points of tessoma's CSV file to every printed
digit, and a fit of any thread count gives the same bits."""
import csv

import numpy as np
import pytest

import orbitlib
from conftest import fixed, run_program

# The bundled example's two hourly grids of 2020-03-02 (tessoma.ini).
GRIDS = [(np.longdouble(58910), 12), (np.longdouble(58910.5), 12)]


def grid_epochs():
    """The grid epochs as tessoma forms them: begin + k steps / 86400."""
    epochs = []
    for begin, count in GRIDS:
        epochs += [begin + np.longdouble(k * 3600) / np.longdouble(86400) for k in range(count)]
    return np.array(epochs, dtype=np.longdouble)


@pytest.mark.parametrize("model", ["classic", "precise"])
def test_table_is_tessomas_points(example_dir, monkeypatch, model):
    settings = (example_dir / "tessoma.ini").read_text()
    if model == "precise":
        settings += "model precise\n"
    run_program(example_dir, "tessoma", settings)
    with open(example_dir / "tessoma.csv", newline="") as f:
        rows = list(csv.DictReader(f))

    monkeypatch.chdir(example_dir)
    observations = orbitlib.read_observations("PE31", [("exm0301.sp3", "exm0301.erp")])
    elements = orbitlib.read_elements("elements.txt", "E31")
    erp = orbitlib.read_erp("exm0301.erp")
    table = None
    for threads in (1, 3):
        fit = orbitlib.fit(observations, elements, model=model, threads=threads,
                           erp=["exm0301.erp"] if model == "precise" else None)
        this = fit.table(grid_epochs(), erp=erp)
        if table is None:
            table = this
            continue
        for name in ("epochs", "crs_position", "crs_velocity", "trs_position", "trs_velocity"):
            assert np.array_equal(getattr(this, name), getattr(table, name)), name

    assert len(rows) == len(table) == 24
    columns = [("crs", "position", ("x_km", "y_km", "z_km"), 9), ("crs", "velocity", ("vx_km_s", "vy_km_s", "vz_km_s"), 12),
               ("trs", "position", ("x_km", "y_km", "z_km"), 9), ("trs", "velocity", ("vx_km_s", "vy_km_s", "vz_km_s"), 12)]
    for i, row in enumerate(rows):
        assert row["mjd_utc"] == fixed(table.epochs[i], 11)
        for frame, kind, names, decimals in columns:
            values = getattr(table, frame + "_" + kind)[i]
            assert [row[frame + "_" + n] for n in names] == [fixed(v, decimals) for v in values], (i, frame, kind)
