"""scores(), depth(), point_cloud() and write_ply() on a scene folder, against
stereoprobe-disparity --scene's JSON, depth map and point cloud."""
import json

import numpy as np
import pytest

import stereoprobe
from conftest import read_pfm, refusal_of, run, same_bits

METHOD = dict(radius=1, cost="census", aggregation="sgm8", uniqueness=5)
CLI_METHOD = ["--radius", 1, "--cost", "census", "--aggregation", "sgm8", "--uniqueness", 5]


@pytest.fixture(scope="module")
def scene(scene_folder):
    return stereoprobe.read_scene(scene_folder)


@pytest.fixture(scope="module")
def scene_map(scene):
    return stereoprobe.disparity(scene.left, scene.right, max_disparity=scene.calibration.ndisp - 1, **METHOD)


def same_member(key, printed, ours):
    """A JSON member and ours: the count an int, a score the very double its 17 digits read back
    as (the JSON writes 100 without a point), null as None."""
    if key == "known_pixels":
        return type(ours) is int and ours == printed
    return ours is None if printed is None else type(ours) is float and ours == float(printed)


@pytest.mark.parametrize("holes", ["bad", "exclude", "fill"])
def test_scores_are_the_jsons(scene_folder, scene, scene_map, holes):
    printed = json.loads(run("stereoprobe-disparity", "--scene", scene_folder, *CLI_METHOD, "--holes", holes,
                             "--json").stdout)

    ours = stereoprobe.scores(scene_map, scene.truth, holes=holes, mask=scene.mask)

    assert list(ours) == [key for key in printed if key in ours]
    assert len(ours) == 10 and list(ours["nonocc"]) == list(printed["nonocc"])
    for key, value in ours.items():
        members = zip(value.items(), printed[key].values()) if key == "nonocc" else [((key, value), printed[key])]
        for (name, mine), theirs in members:
            assert same_member(name, theirs, mine), (key, name)


def test_a_score_over_no_pixels_is_none_as_null_in_the_json():
    unknown = np.full((3, 4), np.nan, np.float32)

    ours = stereoprobe.scores(np.zeros((3, 4), np.float32), unknown)

    assert ours["known_pixels"] == 0 and ours["bad_2"] is None and ours["avgerr"] is None
    assert "nonocc" not in ours


def test_depth_and_point_cloud_are_the_command_lines(scene_folder, scene, scene_map, tmp_path):
    run("stereoprobe-disparity", "--scene", scene_folder, *CLI_METHOD, "--depth-out", tmp_path / "z.pfm",
        "--ply", tmp_path / "cli.ply")
    run("stereoprobe-disparity", "--scene", scene_folder, *CLI_METHOD, "--ply", tmp_path / "cli.txt", "--ply-ascii")

    depth = stereoprobe.depth(scene_map, scene.calibration)
    points, colours = stereoprobe.point_cloud(scene_map, scene.left, scene.calibration)
    stereoprobe.write_ply(tmp_path / "ours.ply", points, colours)
    stereoprobe.write_ply(str(tmp_path / "ours.txt"), points.astype(np.float64), colours, ascii=True)

    assert same_bits(read_pfm(tmp_path / "z.pfm"), depth)
    assert points.dtype == np.float32 and colours.dtype == np.uint8 and points.shape == colours.shape
    assert len(points) == np.isfinite(depth).sum()
    assert (tmp_path / "ours.ply").read_bytes() == (tmp_path / "cli.ply").read_bytes()
    assert (tmp_path / "ours.txt").read_bytes() == (tmp_path / "cli.txt").read_bytes()


def test_point_colours_are_red_green_blue_of_the_left_frame(scene):
    flat = np.zeros((2, 3), np.float32)
    left = np.arange(18, dtype=np.uint8).reshape(2, 3, 3)

    points, colours = stereoprobe.point_cloud(flat + 5, left, scene.calibration)

    assert np.array_equal(left.reshape(6, 3)[:, ::-1], colours)
    assert np.array_equal(np.full(6, np.float32(100 * 160 / 5)), points[:, 2])


def test_holes_outside_the_three_modes_are_refused_with_the_command_lines_reason(scene_folder, scene, scene_map):
    printed = refusal_of("stereoprobe-disparity", "--scene", scene_folder, "--holes", "ignore")

    with pytest.raises(ValueError) as raised:
        stereoprobe.scores(scene_map, scene.truth, holes="ignore")

    assert str(raised.value) == printed


@pytest.mark.parametrize("call, reason", [
    (lambda m: stereoprobe.scores(m, m[:, 1:]), "truth is 159 x 100 but disparity is 160 x 100"),
    (lambda m: stereoprobe.scores(m, m, mask=np.zeros((100, 160, 1), np.uint8)),
     "mask must be uint8 of shape (H, W), not (100, 160, 1)"),
    (lambda m: stereoprobe.scores(m.astype(np.float64), m), "disparity must be float32, not float64"),
    (lambda m: stereoprobe.depth(m[None], stereoprobe.Calibration(1.0, 0.0, 0.0, 1.0)),
     "disparity must be float32 of shape (H, W), not (1, 100, 160)"),
    (lambda m: stereoprobe.point_cloud(m, np.zeros((100, 161), np.uint8), stereoprobe.Calibration(1.0, 0.0, 0.0, 1.0)),
     "left is 161 x 100 but disparity is 160 x 100"),
    (lambda m: stereoprobe.write_ply("x.ply", np.zeros((4, 2)), np.zeros((4, 3), np.uint8)),
     "points must be of shape (N, 3)"),
    (lambda m: stereoprobe.write_ply("x.ply", np.zeros((4, 3)), np.zeros((4, 3), np.int64)),
     "colours must be uint8 red, green, blue of shape (4, 3)"),
    (lambda m: stereoprobe.Calibration(0.0, 1.0, 1.0, 1.0), "f must be positive, not 0.0"),
    (lambda m: stereoprobe.Calibration(1.0, 1.0, 1.0, float("nan")), "baseline must be positive, not nan"),
])
def test_arrays_of_the_wrong_kind_or_size_are_refused(scene_map, call, reason):
    with pytest.raises(ValueError) as raised:
        call(scene_map)

    assert str(raised.value) == reason


def test_a_ply_that_cannot_be_written_raises_os_error_with_the_reason(tmp_path):
    with pytest.raises(OSError) as raised:
        stereoprobe.write_ply(tmp_path / "missing" / "cloud.ply", np.zeros((1, 3)), np.zeros((1, 3), np.uint8))

    assert str(tmp_path / "missing") in str(raised.value)
