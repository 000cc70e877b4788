"""The module as a manual: every function, class, method and property has a
docstring, help(orbitlib) reads as one; the module installs under the
prefix where the README says and imports from there."""
import os
import pathlib
import pydoc
import subprocess
import sys

import pytest

import orbitlib
from conftest import BINARY_DIR, SOURCE_DIR


def public_members():
    for name in dir(orbitlib):
        if name.startswith("_"):
            continue
        value = getattr(orbitlib, name)
        yield name, value
        if isinstance(value, type) and not issubclass(value, BaseException):
            for member, attribute in vars(value).items():
                if not member.startswith("_"):
                    yield name + "." + member, attribute


def test_everything_public_has_a_docstring():
    missing = [name for name, value in public_members() if not (getattr(value, "__doc__", None) or "").strip()]
    assert missing == []


def test_help_reads_as_a_short_manual():
    text = pydoc.render_doc(orbitlib, renderer=pydoc.plaintext)
    for topic in ("Units, frames and time", "longdouble", "datetime64", "IoError", "OrbitDomainError",
                  "read_observations", "fit(", "propagate", "compare", "interpreter lock"):
        assert topic in text, topic
    assert orbitlib.models() == ["classic", "precise", "precise ecom2", "precise ecom2 iov", "precise ecom2 qzs1"]


def test_errors_are_the_python_kinds():
    assert issubclass(orbitlib.IoError, OSError)
    assert issubclass(orbitlib.OrbitDomainError, ValueError)
    assert issubclass(orbitlib.FitFailedError, RuntimeError)


def test_the_installed_module_imports_from_the_prefix(tmp_path):
    if not (BINARY_DIR / "cmake_install.cmake").is_file():
        pytest.skip("no build tree to install")
    subprocess.run(["cmake", "--install", str(BINARY_DIR), "--prefix", str(tmp_path)], check=True,
                   stdout=subprocess.DEVNULL)
    version = "python%d.%d" % sys.version_info[:2]
    site = tmp_path / "lib" / version / "site-packages"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    found = subprocess.run([sys.executable, "-c", "import orbitlib; print(orbitlib.__file__)"], env=env, check=True,
                           cwd=tmp_path,
                           capture_output=True, text=True).stdout.strip()
    assert pathlib.Path(found).parent == site



def test_numpy_loaded_beside_a_fit_is_whole_when_the_fit_returns(tmp_path):
    """A script that has not loaded numpy has it loaded beside its first fit
    (on a thread of its own while the fit runs): when fit() returns, numpy
    is loaded whole and that thread has ended; a call refused before its
    fit loads nothing."""
    example = SOURCE_DIR / "examples"
    script = (
        "import sys, threading, orbitlib\n"
        "assert 'numpy' not in sys.modules\n"
        "observations = orbitlib.read_observations('PE31', [(%r, %r)])\n"
        "try:\n"
        "    orbitlib.fit(observations, model='precise', threads=0)\n"
        "except ValueError:\n"
        "    pass\n"
        "assert 'numpy' not in sys.modules and threading.active_count() == 1\n"
        "fit = orbitlib.fit(observations, orbitlib.read_two_line_set(%r, 'E31'), threads=2)\n"
        "assert threading.active_count() == 1, threading.enumerate()\n"
        "import numpy.core.multiarray\n"
        "print(type(fit.rms).__module__, numpy.arange(3).sum())\n"
    ) % (str(example / "exm0301.sp3"), str(example / "exm0301.erp"), str(example / "elements.txt"))
    for _ in range(3):
        run = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        assert run.stdout.split() == ["numpy", "3"]
