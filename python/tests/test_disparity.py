"""disparity() against stereoprobe-disparity, and its frames in every layout NumPy gives."""
import itertools

import numpy as np
import pytest

import stereoprobe
from conftest import read_pfm, refusal_of, run, same_bits

METHODS = [
    dict(cost=cost, aggregation=aggregation)
    for cost, aggregation in itertools.product(["sad", "census"], ["box", "sgm4", "sgm8"])
] + [
    dict(radius=2, min_disparity=-3, max_disparity=25, uniqueness=10, lr_check=1, subpixel=True),
    dict(radius=0, cost="census", census_radius=1, aggregation="sgm8", p1=3, p2=40, uniqueness=5, subpixel=True),
]


def cli_options(method):
    """The command line's words for the same method."""
    words = []
    for name, value in method.items():
        option = "--" + name.replace("_", "-")
        words += [option] if value is True else [option, value]
    return words


@pytest.mark.parametrize("method", METHODS, ids=lambda m: ",".join(f"{k}={v}" for k, v in m.items()))
def test_map_is_the_command_lines_pfm_bit_for_bit(pair_files, pair, tmp_path, method):
    left, right, _ = pair_files
    run("stereoprobe-disparity", left, right, *cli_options({"max_disparity": 23, **method}), "--out", tmp_path / "map.pfm")

    ours = stereoprobe.disparity(*pair, **{"max_disparity": 23, **method})

    assert ours.dtype == np.float32 and ours.flags.c_contiguous
    assert same_bits(read_pfm(tmp_path / "map.pfm"), ours)


def layouts(frame):
    """The same frame as NumPy may hand it over, every one but the last strided: (name, array)."""
    height, width, _ = frame.shape
    inside = np.zeros((height + 6, 2 * width + 1, 4), np.uint8)
    inside[3:-3, 1::2, :3] = frame
    reversed_channels = np.ascontiguousarray(frame[..., ::-1])
    upside_down = np.ascontiguousarray(frame[::-1])
    read_only = frame.copy()
    read_only.flags.writeable = False
    return [
        ("every other column of a larger BGRA picture", inside[3:-3, 1::2, :3]),
        ("an RGB picture read backwards", reversed_channels[..., ::-1]),
        ("an upside-down picture read backwards", upside_down[::-1]),
        ("Fortran order", np.asfortranarray(frame)),
        ("read-only", read_only),
    ]


def test_frames_in_any_layout_give_the_map_of_their_packed_copy(pair):
    left, right = pair
    method = dict(max_disparity=23, cost="census", aggregation="sgm8", lr_check=1)
    expected = stereoprobe.disparity(left, right, **method)

    for (name, left_view), (_, right_view) in zip(layouts(left), layouts(right)):
        assert np.array_equal(left_view, left), name
        assert same_bits(expected, stereoprobe.disparity(left_view, right_view, **method)), name


def test_grey_frames_give_the_map_of_their_colour_copy(pair):
    grey = [np.ascontiguousarray(frame[..., 1]) for frame in pair]
    colour = [np.repeat(g[..., None], 3, axis=2) for g in grey]
    method = dict(max_disparity=23, radius=2, uniqueness=10)

    assert same_bits(stereoprobe.disparity(*colour, **method), stereoprobe.disparity(*grey, **method))
    assert same_bits(stereoprobe.disparity(*colour, **method),
                     stereoprobe.disparity(grey[0][:, ::-1][:, ::-1], colour[1], **method))


@pytest.mark.parametrize("method", [dict(radius=2, uniqueness=15),
                                    dict(radius=0, cost="census", aggregation="sgm8", uniqueness=5)],
                         ids=["box", "census + sgm8"])
def test_details_hold_what_each_pixel_was_decided_from(pair, method):
    left, right = pair
    method = dict(max_disparity=23, **method)
    details = stereoprobe.disparity(left, right, return_details=True, **method)

    refused = np.isinf(details.disparity)
    assert same_bits(stereoprobe.disparity(left, right, **method), details.disparity)
    assert refused.any() and (~refused).any()
    assert np.array_equal(details.winner[~refused], details.disparity[~refused].astype(np.int32))
    for x, y in [(1, 1), (40, 70), (80, 50), (160, 100), (120, 12)]:
        row, column = 100 - y, x - 1
        d, cost, aggregated = stereoprobe.cost_curve(left, right, x, y, **method)
        decided = cost if aggregated is None else aggregated
        winner = int(np.argmin(decided))
        rivals = np.delete(decided, range(max(winner - 1, 0), winner + 2)).min()
        assert (details.winner[row, column], details.winner_cost[row, column]) == (d[winner], decided[winner])
        assert details.peak_ratio[row, column] == np.float32(rivals / decided[winner])


def test_cost_curve_is_the_command_lines(pair_files, pair):
    left, right, _ = pair_files
    for x, y, method in [(80, 50, {}), (3, 97, dict(cost="census", census_radius=3, aggregation="sgm4")),
                         (-4, 120, dict(min_disparity=-5, max_disparity=5, radius=1))]:
        printed = run("stereoprobe-disparity", left, right, *cli_options({"max_disparity": 20, **method}),
                      "--cost-curve", x, y).stdout
        columns = np.array([line.split("\t") for line in printed.splitlines()], np.int64).T

        d, cost, aggregated = stereoprobe.cost_curve(*pair, x, y, **{"max_disparity": 20, **method})

        assert np.array_equal(columns[0], d) and np.array_equal(columns[1], cost)
        if len(columns) == 3:
            assert np.array_equal(columns[2], aggregated)
        else:
            assert aggregated is None


@pytest.mark.parametrize("method", [
    dict(radius=11),
    dict(cost="ssd"),
    dict(aggregation="sgm6"),
    dict(census_radius=3),
    dict(cost="census", census_radius=4),
    dict(p1=8),
    dict(aggregation="sgm8", p1=9, p2=8),
    dict(min_disparity=30, max_disparity=20),
    dict(min_disparity=-2048),
    dict(max_disparity=1024),
    dict(uniqueness=101),
    dict(lr_check=-1),
], ids=lambda m: ",".join(f"{k}={v}" for k, v in m.items()))
def test_refused_options_raise_the_command_lines_reason(pair_files, pair, method):
    left, right, _ = pair_files
    reason = refusal_of("stereoprobe-disparity", left, right, *cli_options(method))

    with pytest.raises(ValueError) as raised:
        stereoprobe.disparity(*pair, **method)
    with pytest.raises(ValueError) as raised_by_curve:
        stereoprobe.cost_curve(*pair, 1, 1, **method)

    assert str(raised.value) == reason
    assert str(raised_by_curve.value) == reason


@pytest.mark.parametrize("left, right, reason", [
    (np.zeros((4, 5, 3), np.uint8), np.zeros((4, 6, 3), np.uint8),
     "left is 5 x 4 but right is 6 x 4: the frames must be of one size"),
    (np.zeros((4, 5, 3), np.float32), np.zeros((4, 5, 3), np.uint8),
     "left must be (H, W, 3) B, G, R or (H, W) grey uint8, not float32"),
    (np.zeros((4, 5, 3), np.uint8), np.zeros((4, 5, 4), np.uint8),
     "right must be (H, W, 3) B, G, R or (H, W) grey uint8, not (4, 5, 4); drop the alpha with right[..., :3]"),
    (np.zeros((4, 5, 3), np.uint8), np.zeros(5, np.uint8),
     "right must be (H, W, 3) B, G, R or (H, W) grey uint8, not (5,)"),
    (np.zeros((0, 5), np.uint8), np.zeros((0, 5), np.uint8), "left is empty: 5 x 0"),
    (np.zeros((4, 2049), np.uint8), np.zeros((4, 2049), np.uint8), "left: too large: width 2049 above 2048"),
    (np.zeros((1537, 4), np.uint8), np.zeros((1537, 4), np.uint8), "left: too large: height 1537 above 1536"),
])
def test_refused_frames_raise_value_error_naming_the_argument(left, right, reason):
    with pytest.raises(ValueError) as raised:
        stereoprobe.disparity(left, right)

    assert str(raised.value) == reason


def test_threads_below_zero_are_refused(pair):
    with pytest.raises(ValueError, match="^threads -1 is below 0$"):
        stereoprobe.disparity(*pair, threads=-1)


def test_version_is_the_command_lines():
    printed = run("stereoprobe-disparity", "--version").stdout

    assert printed == f"stereoprobe-disparity {stereoprobe.__version__}\n"
