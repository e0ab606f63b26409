"""Fixtures of the module's tests: the command-line programs of the same build, and frames,
scenes and maps written by our own generator (stereoprobe-samples) into temporary folders.

ctest runs these with PYTHONPATH naming build/python and STEREOPROBE_BIN naming build/bin.
"""
import os
import pathlib
import struct
import subprocess

import numpy as np
import pytest

BIN = pathlib.Path(os.environ.get("STEREOPROBE_BIN", pathlib.Path(__file__).resolve().parents[2] / "build" / "bin"))


@pytest.fixture(autouse=True, scope="session")
def own_settings_folder(tmp_path_factory):
    """The programs run here keep any settings away from the user's home."""
    os.environ["XDG_CONFIG_HOME"] = str(tmp_path_factory.mktemp("config"))


def run(program, *arguments, check=True):
    """A program of this build; its completed process, text out and err."""
    done = subprocess.run([str(BIN / program), *map(str, arguments)], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"{program} {' '.join(map(str, arguments))}: {done.stderr}")
    return done


def refusal_of(program, *arguments):
    """The reason a program prints for refusing: its first line on stderr, without the name."""
    done = run(program, *arguments, check=False)
    assert done.returncode != 0, f"{program} accepted {arguments}"
    first = done.stderr.splitlines()[0]
    prefix = program + ": "
    assert first.startswith(prefix), first
    return first[len(prefix):]


def read_bmp(path):
    """A 24-bit BMP as the generator writes it, as an (H, W, 3) B, G, R array, top row first."""
    data = pathlib.Path(path).read_bytes()
    width, height = struct.unpack_from("<ii", data, 18)
    row_bytes = (3 * width + 3) // 4 * 4
    rows = np.frombuffer(data, np.uint8, row_bytes * height, 54).reshape(height, row_bytes)
    return np.ascontiguousarray(rows[::-1, : 3 * width].reshape(height, width, 3))


def read_pfm(path):
    """A little-endian grey PFM as an (H, W) float32 array, top row first, values as stored."""
    data = pathlib.Path(path).read_bytes()
    magic, size, scale, floats = data.split(b"\n", 3)
    assert magic == b"Pf" and float(scale) < 0
    width, height = map(int, size.split())
    return np.frombuffer(floats, "<f4", width * height).reshape(height, width)[::-1].copy()


def same_bits(a, b):
    """Equal float for float, bit for bit (inf equals inf, every NaN its own pattern)."""
    return a.shape == b.shape and a.dtype == b.dtype and np.array_equal(a.view(np.uint32), b.view(np.uint32))


@pytest.fixture(scope="session")
def pair_files(tmp_path_factory):
    """A generated textured scene as a BMP pair with its ground truth: 160 x 100, d in 0..20."""
    folder = tmp_path_factory.mktemp("pair")
    left, right, truth = folder / "left.bmp", folder / "right.bmp", folder / "truth.pfm"
    run("stereoprobe-samples", left, right, "--scene", "--width", 160, "--height", 100, "--max-disparity", 20,
        "--ground-truth", truth)
    return left, right, truth


@pytest.fixture(scope="session")
def pair(pair_files):
    left, right, _ = pair_files
    return read_bmp(left), read_bmp(right)


@pytest.fixture(scope="session")
def scene_folder(tmp_path_factory):
    """A generated Middlebury scene folder: frames, calib.txt (ndisp 21), truth and mask."""
    folder = tmp_path_factory.mktemp("scenes") / "Generated"
    run("stereoprobe-samples", "--scene-folder", folder, "--width", 160, "--height", 100, "--max-disparity", 20,
        "--seed", 4)
    return folder
