import io
import os
import subprocess

import numpy as np
import pytest


def cli(*args, check=True):
    """zelvo-cli's standard output for args; the status is checked unless told otherwise."""
    done = subprocess.run([os.environ["ZELVO_CLI"], *args], capture_output=True, text=True)
    if check:
        assert done.returncode == 0, done.stderr
    return done


def columns(csv_text):
    """The header and one float64 array per column of a CSV the tool wrote."""
    lines = csv_text.splitlines()
    header = lines[0].split(",")
    rows = [[float(v) for v in line.split(",")] for line in lines[1:]]
    data = np.array(rows, dtype=np.float64).reshape(len(rows), len(header))
    return header, [data[:, i] for i in range(len(header))]


def same_bits(a, b):
    """Equal arrays bit for bit: -0 differs from 0, a NaN equals itself."""
    a = np.ascontiguousarray(a, dtype=np.float64)
    b = np.ascontiguousarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


@pytest.fixture
def zelvo():
    import zelvo as module
    return module
