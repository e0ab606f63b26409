"""table() against stereoprobe-table."""
import numpy as np
import pytest

import stereoprobe
from conftest import read_bmp, refusal_of, run


def printed_table(left, right, left_aim, right_aim, radius):
    text = run("stereoprobe-table", "--format", "csv", left, right, *left_aim, *right_aim, radius).stdout
    return np.array([line.split(",") for line in text.splitlines()], np.int32)


# Aims inside, on the edges and outside the frames; the smallest and the largest radius.
AIMS = [((80, 50), (75, 50), 0), ((80, 50), (77, 52), 4), ((1, 1), (1, 1), 3), ((160, 100), (158, 99), 10),
        ((-5, 120), (200, -7), 2)]


@pytest.mark.parametrize("left_aim, right_aim, radius", AIMS)
def test_table_is_the_command_lines(pair_files, pair, left_aim, right_aim, radius):
    left, right, _ = pair_files

    ours = stereoprobe.table(*pair, left_aim, right_aim, radius)

    assert ours.dtype == np.int32 and ours.shape == (7, 7)
    assert np.array_equal(printed_table(left, right, left_aim, right_aim, radius), ours)


def test_frames_of_two_sizes_share_the_right_ones_as_the_window_loads_them(tmp_path):
    small, large = tmp_path / "small.bmp", tmp_path / "large.bmp"
    run("stereoprobe-samples", small, tmp_path / "unused.bmp", "--width", 40, "--height", 30, "--square-size", 10)
    run("stereoprobe-samples", large, tmp_path / "unused.bmp", "--width", 50, "--height", 36, "--seed", 9,
        "--square-size", 10)
    for left, right in [(small, large), (large, small)]:
        for left_aim, right_aim in [((38, 28), (39, 28)), ((45, 33), (48, 34))]:
            ours = stereoprobe.table(read_bmp(left), read_bmp(right), left_aim, right_aim, 2)

            assert np.array_equal(printed_table(left, right, left_aim, right_aim, 2), ours)


def test_grey_and_strided_frames_give_the_table_of_their_colour_copy(pair):
    grey = [np.ascontiguousarray(frame[..., 2]) for frame in pair]
    colour = [np.repeat(g[..., None], 3, axis=2) for g in grey]

    expected = stereoprobe.table(*colour, (60, 40), (57, 41), 3)

    assert np.array_equal(expected, stereoprobe.table(*grey, (60, 40), (57, 41), 3))
    assert np.array_equal(expected, stereoprobe.table(np.asfortranarray(colour[0]), grey[1][::-1][::-1],
                                                      (60, 40), (57, 41), 3))


def test_a_radius_outside_0_to_10_is_refused(pair_files, pair):
    left, right, _ = pair_files
    printed = refusal_of("stereoprobe-disparity", left, right, "--radius", 11)

    with pytest.raises(ValueError) as raised:
        stereoprobe.table(*pair, (1, 1), (1, 1), 11)
    with pytest.raises(ValueError, match="^radius -1 is outside 0..10$"):
        stereoprobe.table(*pair, (1, 1), (1, 1), -1)

    assert str(raised.value) == printed
