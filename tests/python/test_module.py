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
from conftest import BINARY_DIR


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
