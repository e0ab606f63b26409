"""read_frame(), read_truth() and read_scene(): the samples and values the command line reads,
and its reasons when it cannot."""
import errno
import os
import shutil

import numpy as np
import pytest

import stereoprobe
from conftest import read_bmp, read_pfm, refusal_of, run, same_bits


def test_a_frame_reads_as_its_bytes_top_row_first(pair_files):
    left, _, _ = pair_files

    frame = stereoprobe.read_frame(left)

    assert frame.dtype == np.uint8 and frame.flags.c_contiguous
    assert np.array_equal(read_bmp(left), frame)


def test_a_truth_reads_as_the_pfm_with_unknown_as_nan(pair_files):
    _, _, truth = pair_files
    stored = read_pfm(truth)

    ours = stereoprobe.read_truth(truth)
    halved = stereoprobe.read_truth(os.fspath(truth), scale=2.0)

    assert np.isinf(stored).any()
    assert same_bits(np.where(np.isfinite(stored), stored, np.float32(np.nan)), ours)
    assert np.array_equal(ours / np.float32(2), halved, equal_nan=True)


def test_a_scene_reads_whole(scene_folder):
    scene = stereoprobe.read_scene(scene_folder)

    assert scene.name == "Generated"
    assert np.array_equal(stereoprobe.read_frame(scene_folder / "im0.png"), scene.left)
    assert np.array_equal(stereoprobe.read_frame(scene_folder / "im1.png"), scene.right)
    assert same_bits(stereoprobe.read_truth(scene_folder / "disp0GT.pfm"), scene.truth)
    assert scene.mask.dtype == np.uint8 and scene.mask.shape == (100, 160)
    assert set(np.unique(scene.mask)) <= {128, 255} and (scene.mask == 128).any()
    assert repr(scene.calibration) == (
        "Calibration(f=160.0, cx=79.5, cy=49.5, baseline=100.0, doffs=0.0, ndisp=21, unit='mm')")


def test_a_scene_without_truth_or_mask_has_none(scene_folder, tmp_path):
    bare = tmp_path / "Bare"
    bare.mkdir()
    for name in ["im0.png", "im1.png", "calib.txt"]:
        shutil.copy(scene_folder / name, bare / name)

    scene = stereoprobe.read_scene(bare)

    assert scene.truth is None and scene.mask is None and scene.left.shape == (100, 160, 3)


def test_a_scene_whose_calibration_gives_a_range_alone_has_no_geometry(scene_folder, tmp_path):
    ranged = tmp_path / "Ranged"
    ranged.mkdir()
    for name in ["im0.png", "im1.png"]:
        shutil.copy(scene_folder / name, ranged / name)
    (ranged / "calib.txt").write_text("ndisp=17\n")

    scene = stereoprobe.read_scene(ranged)
    flat = np.full((100, 160), 5, np.float32)

    assert repr(scene.calibration) == (
        "Calibration(f=None, cx=None, cy=None, baseline=None, doffs=None, ndisp=17, unit='mm')")
    for call, user in [(lambda: stereoprobe.depth(flat, scene.calibration), "depth()"),
                       (lambda: stereoprobe.point_cloud(flat, scene.left, scene.calibration), "point_cloud()")]:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == (
            "the calibration has no geometry (no cam0, doffs or baseline, only a range): " + user + " needs them")


@pytest.fixture
def broken(tmp_path, scene_folder):
    """Files and folders the readers refuse, each made on demand."""
    def make(kind):
        if kind == "missing":
            return tmp_path / "nothing.png"
        if kind == "folder":
            return tmp_path
        if kind == "not a picture":
            (tmp_path / "notes.png").write_text("not a picture\n")
            return tmp_path / "notes.png"
        if kind == "scene without calib.txt":
            shutil.copytree(scene_folder, tmp_path / "NoCalib")
            os.remove(tmp_path / "NoCalib" / "calib.txt")
            return tmp_path / "NoCalib"
        if kind == "scene with a truth of another size":
            shutil.copytree(scene_folder, tmp_path / "Cut")
            shutil.copy(tmp_path / "small.pfm", tmp_path / "Cut" / "disp0GT.pfm")
            return tmp_path / "Cut"
        raise AssertionError(kind)

    (tmp_path / "small.pfm").write_bytes(b"Pf\n2 1\n-1.0\n" + np.zeros(2, "<f4").tobytes())
    return make


@pytest.mark.parametrize("kind, error, number", [
    ("missing", FileNotFoundError, errno.ENOENT),
    ("folder", IsADirectoryError, errno.EISDIR),
    ("not a picture", OSError, None),
])
def test_a_frame_that_cannot_be_read_raises_the_command_lines_reason(broken, pair_files, kind, error, number):
    path = broken(kind)
    printed = refusal_of("stereoprobe-disparity", path, pair_files[1])

    with pytest.raises(error) as raised:
        stereoprobe.read_frame(path)

    assert type(raised.value) is error and raised.value.errno == number
    assert str(raised.value) == printed


@pytest.mark.parametrize("kind, error", [("missing", FileNotFoundError), ("not a picture", OSError)])
def test_a_truth_that_cannot_be_read_raises_the_command_lines_reason(broken, pair_files, kind, error):
    path = broken(kind)
    printed = refusal_of("stereoprobe-disparity", *pair_files[:2], "--gt", path)

    with pytest.raises(error) as raised:
        stereoprobe.read_truth(path)

    assert str(raised.value) == printed


def test_a_truth_scale_that_is_not_positive_is_refused(pair_files):
    with pytest.raises(ValueError, match="the scale must be a positive number$"):
        stereoprobe.read_truth(pair_files[2], scale=0.0)


@pytest.mark.parametrize("kind", ["missing", "scene without calib.txt", "scene with a truth of another size"])
def test_a_scene_that_cannot_be_read_raises_the_command_lines_reason(broken, kind):
    path = broken(kind)
    printed = refusal_of("stereoprobe-disparity", "--scene", path)

    with pytest.raises(OSError) as raised:
        stereoprobe.read_scene(path)

    assert str(raised.value) == printed
