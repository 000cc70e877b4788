"""The readers as values: an SP3 file's epochs in its own time system and in
UTC, its positions, and the observations built from the reader's values
against those read as the programs read them (through the decimals of
xyz.tmp)."""
import numpy as np

import orbitlib
from conftest import SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples"


def test_gps_epochs_are_16_s_after_utc_in_2012(shared_dir):
    sp3 = orbitlib.read_sp3(str(shared_dir / "tum17124.sp3"), "PE11")
    assert sp3.time_system == "GPS" and "UTC = GPS - 16 s" in sp3.time_system_note
    assert len(sp3) == 288 and sp3.epoch_lines == 288
    assert np.allclose((sp3.file_epochs - sp3.epochs) * 86400, 16.0, rtol=0, atol=1e-9)
    assert str(sp3.file_epochs_datetime[0]) == "2012-11-01T00:00:00.000"
    assert str(sp3.epochs_datetime[0]) == "2012-10-31T23:59:44.000"


def test_the_reader_values_are_the_programs_values_to_their_decimals():
    sp3 = orbitlib.read_sp3(str(EXAMPLE / "exm0301.sp3"), "PE31")
    erp = orbitlib.read_erp(str(EXAMPLE / "exm0301.erp"))
    assert sp3.time_system == "UTC" and np.array_equal(sp3.epochs, sp3.file_epochs)
    mine = orbitlib.Observations.from_sp3(sp3, erp)
    theirs = orbitlib.read_observations("PE31", [(str(EXAMPLE / "exm0301.sp3"), str(EXAMPLE / "exm0301.erp"))])
    assert len(mine) == len(theirs) == len(sp3)
    assert np.all(np.abs(mine.epochs - theirs.epochs) <= 0.5e-10)
    assert np.array_equal(mine.positions, theirs.positions)
    for a, b, half in ((mine.pole_x, theirs.pole_x, 0.5e-6), (mine.pole_y, theirs.pole_y, 0.5e-6),
                       (mine.ut1_utc, theirs.ut1_utc, 0.5e-7)):
        assert np.all(np.abs(a - b) <= half * (1 + 1e-9))
    xp, yp, dut = erp.at(sp3.epochs)
    assert np.array_equal(mine.pole_x, xp) and np.array_equal(mine.ut1_utc, dut)


def test_observations_join_in_time_order():
    day1 = orbitlib.read_sp3(str(EXAMPLE / "exm0301.sp3"), "PE31")
    day2 = orbitlib.read_sp3(str(EXAMPLE / "exm0302.sp3"), "PE31")
    both = orbitlib.Observations.from_sp3(day1) + orbitlib.Observations.from_sp3(day2)
    assert len(both) == len(day1) + len(day2)
    assert np.array_equal(both.epochs, np.concatenate([day1.epochs, day2.epochs]))
    try:
        orbitlib.Observations.from_sp3(day2) + orbitlib.Observations.from_sp3(day1)
    except orbitlib.OrbitDomainError as error:
        assert "go backwards" in str(error)
    else:
        raise AssertionError("observations out of time order were joined")


def test_an_element_set_as_read_is_the_two_lines_own():
    elements = orbitlib.read_elements(str(EXAMPLE / "elements.txt"), "E31")
    tle = orbitlib.read_two_line_set(str(EXAMPLE / "elements.txt"), "E31")
    assert elements.epoch == tle.epoch
    # Line 2: inclination in columns 9-16, mean motion in 53-63.
    assert elements.inclination == np.longdouble(tle.line2[8:16])
    assert elements.mean_motion == np.longdouble(tle.line2[52:63])
    assert orbitlib.TwoLineSet(tle.line1, tle.line2).elements == tle.elements
