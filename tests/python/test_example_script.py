"""examples/plot_rac.py fits the bundled example and writes its picture of
the radial, along-track and cross-track differences."""
import os
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR


def test_the_example_script_writes_its_picture(example_dir):
    pytest.importorskip("matplotlib")
    picture = example_dir / "rac.png"
    run = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "plot_rac.py"), str(picture)],
                         cwd=example_dir, capture_output=True, text=True, env=dict(os.environ, MPLBACKEND="Agg"))
    assert run.returncode == 0, run.stderr
    assert "iteration 4: RMS" in run.stdout and "ReflectionCoefficient" in run.stdout
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
