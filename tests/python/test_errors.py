"""Bad input becomes a Python exception with the programs' message and code,
never a crash of the interpreter."""
import numpy as np
import pytest

import orbitlib
from conftest import SOURCE_DIR

EXAMPLE = SOURCE_DIR / "examples"


def write(path, text):
    path.write_text(text)
    return str(path)


# Readers on hostile files: (what, reader, file maker, code of the programs).
READER_CASES = [
    ("missing SP3 file", "sp3", lambda d: str(d / "none.sp3"), 2),
    ("SP3 file in a missing directory", "sp3", lambda d: str(d / "none" / "a.sp3"), 3),
    ("SP3 name is a directory", "sp3", lambda d: str(d), 5),
    ("SP3 file without an epoch line", "sp3", lambda d: write(d / "a.sp3", "#cP2012 11  1\n"), 100),
    ("SP3 file of another format", "sp3", lambda d: write(d / "b.sp3", "hello\n* 2012 11 1\n"), 106),
    ("missing file with elements", "tle", lambda d: str(d / "none.txt"), 2),
    ("file with elements in a missing directory", "tle", lambda d: str(d / "none" / "t.txt"), 3),
    ("no set of the name", "tle", lambda d: write(d / "t.txt", "E99\n1 x\n2 y\n"), 100),
    ("set cut short", "tle", lambda d: write(d / "u.txt", "E31\n1 37846U\n"), 100),
]


@pytest.mark.parametrize("what,reader,make,code", READER_CASES, ids=[c[0] for c in READER_CASES])
def test_reader_failures_are_io_errors_with_the_programs_code(tmp_path, what, reader, make, code):
    path = make(tmp_path)
    with pytest.raises(orbitlib.IoError) as caught:
        if reader == "sp3":
            orbitlib.read_observations("PE31", [(path, "")])
        else:
            orbitlib.read_two_line_set(path, "E31")
    error = caught.value
    assert isinstance(error, OSError)
    assert error.code == code
    assert str(error).startswith("orbitlib: ") and str(error).endswith("(I/O error %d)" % code)
    assert error.file == path


def test_an_erp_text_without_data_is_no_error_and_gives_zero(tmp_path):
    table = orbitlib.read_erp(write(tmp_path / "a.erp", "version 2\nno units line here\n"))
    assert not table.found and table.problem
    assert [list(v) for v in table.at([58909.0, 58910.5])] == [[0, 0], [0, 0], [0, 0]]
    with pytest.raises(orbitlib.IoError) as caught:
        orbitlib.read_erp(str(tmp_path / "none.erp"))
    assert caught.value.code == 2


def test_orbits_outside_the_domain_are_value_errors(example_fit):
    tle, observations, later, fit = example_fit
    unbound = orbitlib.State(observations.fit_epoch, [26000.0, 0.0, 0.0], [0.0, 20.0, 1.0])
    with pytest.raises(orbitlib.OrbitDomainError) as caught:
        orbitlib.fit(observations, unbound)
    assert isinstance(caught.value, ValueError)
    assert str(caught.value).startswith("orbitlib: orbit outside the domain of the models: ")
    for epochs in ([observations.fit_epoch - 1], [later.epochs[5], later.epochs[4]], [observations.fit_epoch + 400]):
        with pytest.raises(orbitlib.OrbitDomainError):
            fit.propagate(epochs)


def test_a_plainly_failed_fit_raises_with_its_result(example_fit):
    tle, observations, later, fit = example_fit
    e = fit.initial_elements
    wrong = orbitlib.ElementSet(e.epoch, e.eccentricity, e.inclination, e.node, e.perigee, e.mean_anomaly + 20,
                                e.mean_motion)
    with pytest.raises(orbitlib.FitFailedError) as caught:
        orbitlib.fit(observations, wrong)
    assert "the fit failed: the RMS after iteration 4" in str(caught.value)
    assert caught.value.result.rms[-1] > 1000


# Fits of the first n positions of the example: fewer coordinates than the
# model's unknowns are not fitted and raise with the programs' reason; four
# positions (15 minutes) in the precise model leave Bs to the rank
# decision, which holds it at 0 with the programs' warning.
FEW_POSITIONS = [
    ("classic", 1, "the fit has 1 position of the object (3 coordinates) for the 7 unknowns of the classic model"),
    ("classic", 2, "the fit has 2 positions of the object (6 coordinates) for the 7 unknowns of the classic model"),
    ("classic", 3, None),
    ("precise", 1, "the fit has 1 position of the object (3 coordinates) for the 11 unknowns of the precise model"),
    ("precise", 2, "the fit has 2 positions of the object (6 coordinates) for the 11 unknowns of the precise model"),
    ("precise", 3, "the fit has 3 positions of the object (9 coordinates) for the 11 unknowns of the precise model"),
    ("precise", 4, None),
]


@pytest.mark.parametrize("model,n,reason", FEW_POSITIONS, ids=["%s-%d" % c[:2] for c in FEW_POSITIONS])
def test_fits_of_few_positions(example_fit, model, n, reason):
    tle, observations, later, fit = example_fit
    o = observations
    first = orbitlib.Observations(o.epochs[:n], o.positions[:n], o.pole_x[:n], o.pole_y[:n], o.ut1_utc[:n])
    erp = [orbitlib.read_erp(str(EXAMPLE / "exm0301.erp"))] if model == "precise" else None
    if reason is not None:
        with pytest.raises(orbitlib.FitFailedError) as caught:
            orbitlib.fit(first, tle, model=model, erp=erp)
        assert caught.value.reason.startswith(reason + ": fewer coordinates than unknowns determine no orbit")
        assert str(caught.value) == "orbitlib: stopped: the fit failed: " + caught.value.reason
        assert caught.value.result.failure == caught.value.reason
        assert len(caught.value.result.iterations) == 0
        return
    result = orbitlib.fit(first, tle, model=model, erp=erp)
    assert result.rms[-1] < 0.1
    if model == "classic":
        assert result.warnings == []
        assert [i.rank for i in result.iterations] == [7] * 4
    else:
        assert result.warnings == [
            "warning: the fit does not determine Bs: the rank decision dropped it in every iteration (the other "
            "unknowns explain its partials, or it has none), so it keeps its start value 0 km/s^2; fit a longer arc"]
        # the precise model iterates until the corrections settle
        assert len(result.iterations) >= 2 and result.converged
        assert [i.rank for i in result.iterations] == [10] * len(result.iterations)
        assert result.parameters["Bs"].value == 0


# Arguments the module refuses before any work: (what, call, exception).
ARGUMENT_CASES = [
    ("unknown model", lambda o, t: orbitlib.fit(o, t, model="precise-ish"), ValueError),
    ("no threads", lambda o, t: orbitlib.fit(o, t, threads=0), ValueError),
    ("initial orbit of another kind", lambda o, t: orbitlib.fit(o, "E31"), TypeError),
    ("positions of the wrong shape", lambda o, t: orbitlib.Observations(o.epochs, o.positions[:, :2]), ValueError),
    ("fewer positions than epochs", lambda o, t: orbitlib.Observations(o.epochs, o.positions[1:]), ValueError),
    ("a position not finite", lambda o, t: orbitlib.Observations([58909.0], [[np.nan, 1.0, 2.0]]), ValueError),
    ("epochs that go backwards", lambda o, t: orbitlib.Observations([58909.1, 58909.0], np.ones((2, 3))), ValueError),
    ("no epoch", lambda o, t: orbitlib.Observations([], np.ones((0, 3))), ValueError),
    ("epochs as text", lambda o, t: orbitlib.Observations(["a"], np.ones((1, 3))), TypeError),
    ("a NaT epoch", lambda o, t: orbitlib.Observations(np.array(["NaT"], dtype="datetime64[s]"), np.ones((1, 3))), ValueError),
    ("a two-line set with a line break", lambda o, t: orbitlib.TwoLineSet(t.line1 + "\n", t.line2), ValueError),
    ("pole values per epoch of the wrong count", lambda o, t: orbitlib.Observations(o.epochs, o.positions, pole_x=[1.0, 2.0]), ValueError),
]


@pytest.mark.parametrize("what,call,exception", ARGUMENT_CASES, ids=[c[0] for c in ARGUMENT_CASES])
def test_bad_arguments_are_refused(example_fit, what, call, exception):
    tle, observations, later, fit = example_fit
    with pytest.raises(exception):
        call(observations, tle)


def test_damaged_files_raise_and_never_crash(tmp_path):
    """The example's files cut short, with bytes flipped or lines dropped, go
    through every reader: each read gives values or one of the module's
    exceptions (a crash would end the test process)."""
    rng = np.random.default_rng(20121101)
    sources = {"sp3": (EXAMPLE / "exm0301.sp3").read_bytes()[:20000], "erp": (EXAMPLE / "exm0301.erp").read_bytes(),
               "tle": (EXAMPLE / "elements.txt").read_bytes()}
    readers = {
        "sp3": lambda path: (orbitlib.read_observations("PE31", [(path, "")]), orbitlib.read_sp3(path, "PE31")),
        "erp": lambda path: orbitlib.read_erp(path).at([58909.5]),
        "tle": lambda path: orbitlib.read_two_line_set(path, "E31"),
    }
    outcomes = set()
    for kind, data in sources.items():
        for case in range(40):
            damaged = bytearray(data)
            how = case % 4
            if how == 0:
                damaged = damaged[: int(rng.integers(0, len(damaged)))]
            elif how == 1:
                for i in rng.integers(0, len(damaged), size=8):
                    damaged[i] = int(rng.integers(0, 256))
            elif how == 2:
                lines = damaged.split(b"\n")
                del lines[int(rng.integers(0, len(lines)))]
                damaged = bytearray(b"\n".join(lines))
            else:
                damaged = damaged.replace(b" ", b"9", int(rng.integers(1, 50)))
            path = tmp_path / ("%s%d" % (kind, case))
            path.write_bytes(bytes(damaged))
            try:
                readers[kind](str(path))
                outcomes.add("read")
            except (orbitlib.IoError, orbitlib.OrbitDomainError) as error:
                assert str(error).startswith("orbitlib: ")
                outcomes.add(type(error).__name__)
    assert "read" in outcomes and "IoError" in outcomes
