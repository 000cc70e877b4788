"""The warnings of a fit in Python, and the precise fit's Earth orientation
without ERP tables: the one the observations carry."""
import warnings

import numpy as np
import pytest

import orbitlib


def first_epochs(observations, count):
    """The first count epochs of observations, with their Earth orientation."""
    return orbitlib.Observations(observations.epochs[:count], observations.positions[:count],
                                 pole_x=observations.pole_x[:count], pole_y=observations.pole_y[:count],
                                 ut1_utc=observations.ut1_utc[:count])


def test_orbit_warning_is_a_user_warning():
    assert issubclass(orbitlib.OrbitWarning, UserWarning)


def test_each_warning_of_a_fit_is_raised(example_fit):
    tle, observations, _, whole = example_fit
    # Four positions in 15 minutes leave Bs of the precise model to the rank
    # decision (the programs warn so); a day of them determines everything.
    cases = [(first_epochs(observations, 4), True), (observations, False)]
    for values, warned in cases:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            fit = orbitlib.fit(values, tle, model="precise", threads=2)
        raised = [str(w.message) for w in caught if issubclass(w.category, orbitlib.OrbitWarning)]
        assert raised == fit.warnings + (["warning: " + fit.drag_warning] if fit.drag_warning else [])
        assert bool(raised) == warned, raised
        if warned:
            assert "Bs" in raised[0]
    assert not whole.warnings


def test_precise_fit_takes_the_orientation_of_the_observations(shared_dir):
    # The observations read with the ERP file hold its pole and UT1 - UTC at
    # every epoch: the fit without erp= is the fit with the table, and its
    # next-day prediction agrees to a fraction of a millimetre (beyond the
    # last observation the values are carried by the observations' rate of
    # UT1 rather than by the table's next line).  Pole and UT1 - UTC of 0 (an
    # empty table) move the next day's positions by decimetres.
    erp = str(shared_dir / "igs17127.erp")
    tle = orbitlib.read_two_line_set(str(shared_dir / "tle_gnss_121101.txt"), "E12")
    observations = orbitlib.read_observations("PE12", [(str(shared_dir / "tum17124.sp3"), erp)])
    later = orbitlib.read_observations("PE12", [(str(shared_dir / "tum17125.sp3"), erp)])
    with_table = orbitlib.fit(observations, tle, model="precise", erp=[erp], threads=2)
    carried = orbitlib.fit(observations, tle, model="precise", threads=2)
    zero = orbitlib.fit(observations, tle, model="precise", erp=[], threads=2)
    state = lambda f: np.concatenate([np.asarray(f.state.position, dtype=np.longdouble),
                                      np.asarray(f.state.velocity, dtype=np.longdouble)])
    assert np.abs(state(with_table)[:3] - state(carried)[:3]).max() * 1e6 < 0.01  # mm
    predicted = lambda f: np.asarray(f.compare(later).differences, dtype=float)
    apart = np.linalg.norm(predicted(with_table) - predicted(carried), axis=1).max()
    assert apart < 0.5e-3, apart  # m
    off = np.linalg.norm(predicted(with_table) - predicted(zero), axis=1).max()
    assert off > 100 * apart, (off, apart)
