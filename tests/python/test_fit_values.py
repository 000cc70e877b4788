"""The fit and the prediction on values: the observations as arrays give the
fit of the readers bit for bit; the bundled example's truth (its generator's
ReflectionCoefficient) lies within the formal deviations; the prediction
starts at the improved state; the radial, along-track and cross-track
differences of known displacements."""
import numpy as np
import pytest

import orbitlib
from conftest import fixed

TRUE_COEFFICIENT = 1.1e-10  # km/s^2, tools/make_example.cpp


def test_observations_as_arrays_fit_as_the_read_ones(example_fit):
    tle, observations, later, fit = example_fit
    again = orbitlib.Observations(observations.epochs, observations.positions, observations.pole_x,
                                  observations.pole_y, observations.ut1_utc)
    other = orbitlib.fit(again, tle, threads=1)
    assert np.array_equal(other.rms, fit.rms)
    assert np.array_equal(other.state.position, fit.state.position)
    assert np.array_equal(other.state.velocity, fit.state.velocity)
    assert other.reflection_coefficient == fit.reflection_coefficient
    assert [p.sigma for p in other.parameters.values()] == [p.sigma for p in fit.parameters.values()]


def test_epochs_as_datetime64_are_the_mjd_of_the_day_count():
    when = np.array(["2020-03-01T00:00:00", "2020-03-01T06:00:00"], dtype="datetime64[s]")
    observations = orbitlib.Observations(when, np.ones((2, 3)))
    assert observations.epochs.dtype == np.longdouble
    assert list(observations.epochs) == [58909.0, 58909.25]
    assert np.array_equal(observations.epochs_datetime, when.astype("datetime64[ms]"))


def test_datetime64_on_a_day_that_ends_with_a_leap_second():
    # 2016-12-31 (MJD 57753) has 86401 s: its epochs are the day plus the
    # second over 86401; datetime64 has no 23:59:60, which shows as the
    # day's last millisecond.
    when = np.array(["2016-12-31T12:00:00", "2016-12-31T23:59:59", "2017-01-01T00:00:00"], dtype="datetime64[s]")
    observations = orbitlib.Observations(when, np.ones((3, 3)))
    day = np.longdouble(57753)
    assert list(observations.epochs) == [day + np.longdouble(43200) / np.longdouble(86401),
                                         day + np.longdouble(86399) / np.longdouble(86401), np.longdouble(57754)]
    assert np.array_equal(observations.epochs_datetime, when.astype("datetime64[ms]"))
    leap = orbitlib.Observations([day + np.longdouble(86400.5) / np.longdouble(86401)], np.ones((1, 3)))
    assert leap.epochs_datetime[0] == np.datetime64("2016-12-31T23:59:59.999")


def test_longdouble_values_keep_their_bits():
    epoch = np.longdouble("58909.123456789012345678")
    assert np.float64(epoch) != epoch  # the value needs the 80 bits
    elements = orbitlib.ElementSet(epoch, 0.001, 56.0, 10.0, 20.0, 30.0, 1.7)
    assert elements.epoch == epoch and elements.epoch.dtype == np.longdouble
    observations = orbitlib.Observations([epoch], [[26000.0, 1.0, 2.0]])
    assert observations.epochs[0] == epoch


def test_the_example_truth_lies_within_the_formal_deviations(example_fit):
    tle, observations, later, fit = example_fit
    coefficient = fit.parameters["ReflectionCoefficient"]
    assert coefficient.unit == "km/s^2"
    assert abs(coefficient.value - TRUE_COEFFICIENT) < 4 * coefficient.sigma
    # 2 cm of noise per coordinate: the RMS and the position deviations are
    # of that order.
    assert 0.005 < fit.rms[-1] < 0.04
    assert all(0 < fit.parameters[n].sigma < 0.02e-3 for n in ("x", "y", "z"))
    assert list(fit.parameters) == ["x", "y", "z", "vx", "vy", "vz", "ReflectionCoefficient"]


def test_a_fit_from_a_state_finds_the_same_orbit(example_fit):
    tle, observations, later, fit = example_fit
    start = orbitlib.State(fit.fit_epoch, fit.state.position + [1.0, -0.5, 0.3], fit.state.velocity)
    again = orbitlib.fit(observations, start)
    assert np.allclose(again.state.position, fit.state.position, rtol=0, atol=1e-6)
    assert abs(again.rms[-1] - fit.rms[-1]) < 1e-6


def test_the_prediction_starts_at_the_improved_state(example_fit):
    tle, observations, later, fit = example_fit
    p = fit.propagate([fit.fit_epoch])
    assert np.allclose(p.crs_position[0], fit.state.position, rtol=0, atol=1e-9)
    assert np.allclose(p.crs_velocity[0], fit.state.velocity, rtol=0, atol=1e-12)


def test_the_trs_of_the_prediction_with_an_erp_table_is_that_of_its_values(example_fit):
    tle, observations, later, fit = example_fit
    from conftest import SOURCE_DIR
    erp = orbitlib.read_erp(str(SOURCE_DIR / "examples" / "exm0301.erp"))
    assert erp.found and len(erp) > 0
    epochs = later.epochs[::50]
    xp, yp, dut = erp.at(epochs)
    a = fit.propagate(epochs, erp=erp)
    b = fit.propagate(epochs, pole_x=xp, pole_y=yp, ut1_utc=dut)
    assert np.array_equal(a.trs_position, b.trs_position)
    assert np.array_equal(a.crs_position, b.crs_position)
    # The TRS keeps the distance from the geocentre, and the velocity
    # relative to the Earth is slower than the inertial one for a prograde orbit.
    assert np.allclose(np.linalg.norm(a.trs_position, axis=1), np.linalg.norm(a.crs_position, axis=1), rtol=1e-15)
    assert np.all(np.linalg.norm(a.trs_velocity, axis=1) < np.linalg.norm(a.crs_velocity, axis=1))


@pytest.mark.parametrize("component", [0, 1, 2], ids=["radial", "along-track", "cross-track"])
def test_known_displacements_come_out_in_their_component(example_fit, component):
    tle, observations, later, fit = example_fit
    # The classic model compares at the epochs and positions as the
    # programs' scratch file holds them (1e-10 day, 1e-6 km): epochs on that
    # grid, and a displacement far above the millimetre of the positions.
    epochs = np.array([np.longdouble(fixed(t, 10)) for t in later.epochs[::40]], dtype=np.longdouble)
    p = fit.propagate(epochs)
    r = p.trs_position
    # The inertial velocity seen in the terrestrial axes (pole 0): the TRS
    # velocity plus the rotation of the Earth.
    v = p.trs_velocity + np.cross([0.0, 0.0, 7.292115146706979e-5], r)
    radial = r / np.linalg.norm(r, axis=1)[:, None]
    cross = np.cross(r, v)
    cross /= np.linalg.norm(cross, axis=1)[:, None]
    along = np.cross(cross, radial)
    unit = [radial, along, cross][component]
    # Observed = predicted - 1 m along the unit: predicted minus observed is +1 m.
    observed = orbitlib.Observations(epochs, r - 1e-3 * unit)
    rac = fit.compare(observed).rac
    expected = np.zeros(3)
    expected[component] = 1.0
    assert np.allclose(rac, expected, rtol=0, atol=1e-6 * np.sqrt(3) / 2 * 1e3)


def test_a_fit_from_the_positions_alone_finds_the_orbit_of_the_two_line_start(example_fit, example_dir):
    """fit() without an initial orbit starts from the positions: the same
    solution as from the two-line set, both models, and the numbers of
    kovarin started without a file with elements."""
    import json
    from conftest import run_program
    tle, observations, later, fit = example_fit
    erp = orbitlib.read_erp(str(example_dir / "exm0301.erp"))

    def rms3d(result):
        d = np.asarray(result.compare(later).differences, dtype=float)
        return np.sqrt(np.mean(np.sum(d * d, axis=1)))

    for model in ("classic", "precise"):
        from_tle = fit if model == "classic" else orbitlib.fit(observations, tle, model=model, erp=[erp], threads=2)
        alone = orbitlib.fit(observations, model=model, erp=[erp], threads=2)
        assert alone.fit_epoch == from_tle.fit_epoch == observations.epochs[0]
        assert abs(alone.rms[-1] - from_tle.rms[-1]) < 1e-6  # m
        assert np.max(np.abs(alone.state.position - from_tle.state.position)) < 1e-6  # km
        assert abs(rms3d(alone) - rms3d(from_tle)) < 1e-3  # m

    settings = (example_dir / "kovarin.ini").read_text().splitlines()
    settings[1] = ""
    run_program(example_dir, "kovarin", "\n".join(settings) + "\n")
    summary = json.loads((example_dir / "kovarin.json").read_text())
    alone = orbitlib.fit(observations)
    values = {p["name"]: p["value"] for p in summary["fit"]["parameters"]}
    # The summary prints 17 digits of the 80-bit values.
    assert [values[n] for n in ("x", "y", "z")] == pytest.approx([float(v) for v in alone.state.position], rel=1e-15)
    assert summary["fit"]["rms_per_iteration_m"] == pytest.approx([float(r) for r in alone.rms], rel=1e-15)
    with pytest.raises(ValueError, match="the start from the positions needs 3 epochs"):
        orbitlib.fit(orbitlib.Observations(observations.epochs[:2], observations.positions[:2]))
