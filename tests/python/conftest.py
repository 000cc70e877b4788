"""Shared fixtures of the Python tests: the module from the build tree, the
bundled example and the shared real data (copied into a scratch directory;
the tests that need them skip when they are absent)."""
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

import orbitlib

SOURCE_DIR = pathlib.Path(os.environ.get("ORBIT_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BINARY_DIR = pathlib.Path(os.environ.get("ORBIT_BINARY_DIR", SOURCE_DIR / "build"))
SHARED_DATA = pathlib.Path(os.environ.get("ORBIT_SHARED_DATA", SOURCE_DIR.parent / "shared" / "data"))
SHARED_FILES = ["tle_gnss_121101.txt", "tum17124.sp3", "tum17125.sp3", "tum17126.sp3", "igs17127.erp"]


def fixed(x, decimals):
    """x with the given decimals, from its whole longdouble value (as printf's %.*Lf)."""
    return np.format_float_positional(np.longdouble(x), precision=decimals, unique=False, fractional=True, trim="k")


def exponential(x, decimals):
    """x as d.ddd...e+XX with the given decimals, from its whole longdouble value."""
    return np.format_float_scientific(np.longdouble(x), precision=decimals, unique=False, exp_digits=2)


@pytest.fixture
def example_dir(tmp_path):
    """A scratch copy of examples/."""
    shutil.copytree(SOURCE_DIR / "examples", tmp_path / "examples")
    return tmp_path / "examples"


@pytest.fixture
def shared_dir(tmp_path):
    """A scratch copy of the shared real data of 2012-11-01 to 03."""
    if not all((SHARED_DATA / name).is_file() for name in SHARED_FILES):
        pytest.skip("the shared data ../shared/data is not present")
    target = tmp_path / "shared"
    target.mkdir()
    for name in SHARED_FILES:
        shutil.copy(SHARED_DATA / name, target / name)
    return target


@pytest.fixture(scope="session")
def example_fit():
    """The fit of the bundled example (E31 of 2020-03-01) and its comparison day."""
    root = SOURCE_DIR / "examples"
    tle = orbitlib.read_two_line_set(str(root / "elements.txt"), "E31")
    observations = orbitlib.read_observations("PE31", [(str(root / "exm0301.sp3"), str(root / "exm0301.erp"))])
    later = orbitlib.read_observations("PE31", [(str(root / "exm0302.sp3"), str(root / "exm0301.erp"))])
    return tle, observations, later, orbitlib.fit(observations, tle, threads=2)


def run_program(directory, program, settings):
    """Runs kovarin or tessoma of the build tree in directory with the given
    settings text; returns the lines of its report."""
    binary = BINARY_DIR / program
    if not binary.is_file():
        pytest.skip(program + " is not built")
    (directory / (program + ".ini")).write_text(settings)
    subprocess.run([str(binary)], cwd=directory, check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, ORBIT_THREADS="2"))
    return (directory / (program + ".prt")).read_text().splitlines()
