"""Long work without the GIL, and Ctrl+C stopping a map."""
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import stereoprobe

# A child that computes a long map (2048 x 1536, 1024 disparities and every check, on one
# thread: seconds) and reports how long after its SIGINT handler ran the KeyboardInterrupt
# arrived, and how long the whole map takes when nothing stops it. With "loop" an event loop's
# wakeup fd is set first, as asyncio sets one, and the child reports whether it is still set.
CHILD = r"""
import os, signal, sys, time
import numpy as np
import stereoprobe

handled = []
def on_interrupt(number, frame):
    handled.append(time.monotonic())
    raise KeyboardInterrupt
signal.signal(signal.SIGINT, on_interrupt)
if sys.argv[1] == "loop":
    loops_read, loops_write = os.pipe()
    os.set_blocking(loops_write, False)
    signal.set_wakeup_fd(loops_write, warn_on_full_buffer=False)
rng = np.random.default_rng(1)
left = rng.integers(0, 256, (1536, 2048, 3), dtype=np.uint8)
right = np.roll(left, -5, axis=1)
method = dict(max_disparity=1023, uniqueness=5, lr_check=1, subpixel=True, threads=1)
print("ready", flush=True)
try:
    stereoprobe.disparity(left, right, **method)
    print("finished before the interrupt", flush=True)
except KeyboardInterrupt:
    stopped = time.monotonic() - handled[0]
    start = time.monotonic()
    stereoprobe.disparity(left, right, **method)
    print("stopped", stopped, time.monotonic() - start, flush=True)
if sys.argv[1] == "loop":
    print("loop's wakeup fd kept", signal.set_wakeup_fd(-1) == loops_write, flush=True)
"""


@pytest.mark.parametrize("wakeup", ["own", "loop"])
def test_ctrl_c_stops_a_long_map_within_a_row_of_work(wakeup):
    child = subprocess.Popen([sys.executable, "-c", CHILD, wakeup], stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "ready\n"
    time.sleep(0.3)

    child.send_signal(signal.SIGINT)
    printed, _ = child.communicate(timeout=300)

    assert child.returncode == 0
    lines = printed.splitlines()
    word, stopped, whole = lines[0].split()
    assert word == "stopped"
    # A row of this map is milliseconds of work, the whole map seconds; a busy machine may take
    # tens of milliseconds more to wake the waiting thread.
    assert float(stopped) * 4 < float(whole), lines[0]
    assert lines[1:] == (["loop's wakeup fd kept True"] if wakeup == "loop" else [])


def test_other_threads_run_while_a_map_is_computed():
    # Some 0.2 s on one thread of a fast core: long enough for the ticks to show on any machine.
    rng = np.random.default_rng(2)
    left = rng.integers(0, 256, (1536, 1024, 3), dtype=np.uint8)
    right = np.roll(left, -3, axis=1)
    ticks, done = [], threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    start = time.monotonic()
    stereoprobe.disparity(left, right, max_disparity=511, lr_check=0, threads=1)
    end = time.monotonic()
    done.set()
    ticker.join()

    # Python hands the GIL over every 5 ms: the margins keep out the ticks before and after.
    during = [t for t in ticks if start + 0.02 < t < end - 0.02]
    assert end - start > 0.1 and len(during) > 10, (end - start, len(during))


def test_the_wakeup_fd_is_left_as_it_was():
    frame = np.zeros((8, 8), np.uint8)
    reading, writing = os.pipe()
    os.set_blocking(writing, False)

    stereoprobe.disparity(frame, frame, max_disparity=3)
    unset = signal.set_wakeup_fd(writing)
    stereoprobe.disparity(frame, frame, max_disparity=3)
    kept = signal.set_wakeup_fd(-1)
    os.close(reading)
    os.close(writing)

    assert (unset, kept) == (-1, writing)


def _shifted_pair(seed, shift):
    rng = np.random.default_rng(seed)
    left = rng.integers(0, 256, (96, 128, 3), dtype=np.uint8)
    return left, np.roll(left, -shift, axis=1)


def test_calls_from_several_threads_at_once_each_get_their_own_map():
    # The work runs on kept worker threads: two calls at once must not share one.
    pairs = [_shifted_pair(seed, shift) for seed, shift in ((3, 2), (4, 7), (5, 11))]
    alone = [stereoprobe.disparity(left, right, max_disparity=15, threads=1) for left, right in pairs]
    together = [None] * len(pairs)
    start = threading.Barrier(len(pairs))

    def compute(k):
        start.wait()
        for _ in range(5):
            together[k] = stereoprobe.disparity(*pairs[k], max_disparity=15, threads=1)

    workers = [threading.Thread(target=compute, args=(k,)) for k in range(len(pairs))]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()

    for k in range(len(pairs)):
        np.testing.assert_array_equal(together[k], alone[k])


@pytest.mark.skipif(not hasattr(os, "fork"), reason="fork() is POSIX")
def test_a_forked_child_computes_maps_too():
    # The parent's idle worker threads do not exist in a child made by fork(): it must make its
    # own rather than hand its work to a thread that is gone and wait forever.
    left, right = _shifted_pair(6, 4)
    parent_map = stereoprobe.disparity(left, right, max_disparity=15)
    reading, writing = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            same = np.array_equal(stereoprobe.disparity(left, right, max_disparity=15), parent_map)
            os.write(writing, b"same" if same else b"different")
        finally:
            os._exit(0)
    os.close(writing)
    deadline = time.monotonic() + 60
    while os.waitpid(child, os.WNOHANG) == (0, 0):
        if time.monotonic() > deadline:
            os.kill(child, signal.SIGKILL)
            os.waitpid(child, 0)
            pytest.fail("the forked child's map never came")
        time.sleep(0.01)
    with os.fdopen(reading, "rb") as answer:
        assert answer.read() == b"same"
