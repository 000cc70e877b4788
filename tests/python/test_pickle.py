"""The module's values cross process boundaries: every value type pickles
and unpickles to an equal value with its 80-bit epochs intact, a fit result
loaded in another process propagates and compares to the same bits, and
damaged bytes are refused with an error."""
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import orbitlib
from conftest import SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples"


def same_arrays(a, b, names):
    return all(np.array_equal(getattr(a, n), getattr(b, n)) for n in names)


def test_every_value_type_comes_back_equal(example_fit):
    tle, observations, later, fit = example_fit
    elements = orbitlib.read_elements(str(EXAMPLE / "elements.txt"), "E31")
    state = orbitlib.State(np.longdouble("58909.000000001234567"), [29000.0, 1.5, -2.25], [0.1, 3.5, 1e-9])
    erp = orbitlib.read_erp(str(EXAMPLE / "exm0301.erp"))
    epochs = later.epochs[::50]
    prediction = fit.propagate(epochs, erp=erp)
    comparison = fit.compare(later)
    back = lambda value: pickle.loads(pickle.dumps(value))

    assert back(elements) == elements and back(tle.elements) == tle.elements
    assert back(observations) == observations
    assert same_arrays(back(observations), observations, ["epochs", "positions", "pole_x", "pole_y", "ut1_utc"])
    t = back(tle)
    assert (t.name, t.line1, t.line2, t.elements) == (tle.name, tle.line1, tle.line2, tle.elements)
    assert same_arrays(t, tle, ["epoch", "position", "velocity"])
    s = back(state)
    assert s.epoch == state.epoch and same_arrays(s, state, ["position", "velocity"])
    e = back(erp)
    assert (e.file, e.found, len(e)) == (erp.file, erp.found, len(erp))
    assert same_arrays(e, erp, ["dates", "xp", "yp", "ut1_utc", "lod"])
    assert same_arrays(back(prediction), prediction,
                       ["epochs", "crs_position", "crs_velocity", "trs_position", "trs_velocity"])
    assert same_arrays(back(comparison), comparison, ["epochs", "differences", "rac"])
    f = back(fit)
    assert f.model == fit.model and f.elements == fit.elements and f.initial_elements == fit.initial_elements
    assert same_arrays(f, fit, ["fit_epoch", "rms", "rms_before", "residual_epochs", "residuals", "residuals_before"])
    assert {n: (p.value, p.sigma) for n, p in f.parameters.items()} == \
        {n: (p.value, p.sigma) for n, p in fit.parameters.items()}
    assert [i.corrections for i in f.iterations] == [i.corrections for i in fit.iterations]


CHILD = """
import pickle, sys
import orbitlib
fit, later, epochs = pickle.load(open(sys.argv[1], "rb"))
pickle.dump((fit.propagate(epochs), fit.compare(later)), open(sys.argv[2], "wb"))
"""


@pytest.mark.parametrize("model", ["classic", "precise", "precise ecom2", "precise ecom2 iov"])
def test_a_fit_loaded_in_another_process_propagates_to_the_same_bits(example_fit, tmp_path, model):
    tle, observations, later, fit = example_fit
    if model != "classic":
        fit = orbitlib.fit(observations, tle, model=model, threads=2, erp=[str(EXAMPLE / "exm0301.erp")])
    epochs = later.epochs[::7]
    given, taken = tmp_path / "fit.pickle", tmp_path / "back.pickle"
    given.write_bytes(pickle.dumps((fit, later, epochs)))
    env = dict(os.environ)
    subprocess.run([sys.executable, "-c", CHILD, str(given), str(taken)], check=True, env=env)
    prediction, comparison = pickle.loads(taken.read_bytes())
    here = fit.propagate(epochs)
    assert same_arrays(prediction, here, ["epochs", "crs_position", "crs_velocity", "trs_position", "trs_velocity"])
    assert same_arrays(comparison, fit.compare(later), ["epochs", "differences", "rac"])


def test_damaged_bytes_are_refused(example_fit):
    tle, observations, later, fit = example_fit
    state = fit.__getstate__()[0]
    for damaged in (state[:len(state) // 2], state[:-1], state + b"\0", b""):
        with pytest.raises(ValueError):
            orbitlib.FitResult.__new__(orbitlib.FitResult).__setstate__((damaged,))
    with pytest.raises(ValueError, match="no ElementSet"):
        orbitlib.ElementSet.__new__(orbitlib.ElementSet).__setstate__((state,))
