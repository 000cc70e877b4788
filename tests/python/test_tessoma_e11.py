"""The shared case E11 as tessoma runs it, from Python: the elements as
read, the fit, and the prediction on tessoma's grid (its epochs and Earth
orientation carried through the decimals of its scratch file) give the RMS
lines and the CRS and TRS positions of tessoma's table to every printed
digit."""
import numpy as np

import orbitlib
from conftest import fixed, run_program

SETTINGS = """E11: fit 2012-11-01, tabulate 2012-11-02
tle_gnss_121101.txt
E11
PE11
1              fitting SP3 files
tum17124.sp3
igs17127.erp
1              time grids
2012 11  2  0  0  0
2012 11  2 23 55  0
300
"""
GRID_BEGIN = np.longdouble(56233)  # 2012-11-02 0 h UTC
GRID_STEP = np.longdouble(300)     # s


def through_text(values, decimals):
    """The values as a line of the scratch file holds them and as it is read back."""
    return np.array([np.longdouble(fixed(v, decimals)) for v in values], dtype=np.longdouble)


def test_e11_as_tessoma_from_python(shared_dir, monkeypatch):
    report = run_program(shared_dir, "tessoma", SETTINGS)
    monkeypatch.chdir(shared_dir)
    elements = orbitlib.read_elements("tle_gnss_121101.txt", "E11")
    fit = orbitlib.fit(orbitlib.read_observations("PE11", [("tum17124.sp3", "igs17127.erp")]), elements)

    rms = [line.split()[-1] for line in report if line.startswith("  RMS error in metr")]
    assert rms == [fixed(v, 3) for v in fit.rms]

    # The grid as tessoma writes it: k whole steps from the begin.
    epochs = [GRID_BEGIN + np.longdouble(k * GRID_STEP) / np.longdouble(86400) for k in range(288)]
    xp, yp, dut = orbitlib.read_erp("igs17127.erp").at(np.array(epochs, dtype=np.longdouble))
    prediction = fit.propagate(through_text(epochs, 10), pole_x=through_text(xp, 6), pole_y=through_text(yp, 6),
                               ut1_utc=through_text(dut, 7))

    table = report[report.index(" to restore positions of the selected object") + 4:]
    assert len(table) == len(prediction) == 288
    for line, crs, trs in zip(table, prediction.crs_position, prediction.trs_position):
        assert line.split()[6:] == [fixed(v, 6) for v in list(crs) + list(trs)]
