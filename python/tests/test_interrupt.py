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
    rng = np.random.default_rng(2)
    left = rng.integers(0, 256, (768, 1024, 3), dtype=np.uint8)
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
