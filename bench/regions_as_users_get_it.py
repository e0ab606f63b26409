#!/usr/bin/python3
"""What --regions adds to a run of stereoprobe-disparity the way a user meets it: each run a
fresh process (start, read the scene folder, compute, score, exit), the run with --regions taken
one for one in turn with the same run without it, so that a change of the machine's load falls
on both.

  regions_as_users_get_it.py BUILD_BIN_DIR SCENE_FOLDER [RUNS]

Prints, for the plain rule (radius 4) and for census + SGM-8 (radius 0, defaults): the median
whole-process wall time without and with --regions, the median ratio and the worst single
ratio, and the peak resident memory of each (a run's maximum, in MiB). The scene's ndisp sets
the range; make one as the speed goal names it with
  stereoprobe-samples --scene-folder big --width 1282 --height 1110 --max-disparity 159"""
import os, resource, statistics, subprocess, sys, time

bindir, scene = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
exe = os.path.join(bindir, 'stereoprobe-disparity')


def timed(args):
    """Wall milliseconds and peak resident MiB of one fresh process."""
    t = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(exe, [exe, *args])
    _, status, usage = os.wait4(pid, 0)
    wall = 1000 * (time.perf_counter() - t)
    if status != 0:
        sys.exit(f'{exe} {" ".join(args)} failed ({status})')
    return wall, usage.ru_maxrss / 1024


cases = [('plain rule r=4', ['--radius', '4']),
         ('census + SGM-8', ['--cost', 'census', '--radius', '0', '--aggregation', 'sgm8'])]
for name, method in cases:
    base = ['--scene', scene, *method, '--json']
    timed(base)  # the files into the page cache, for both
    without, with_, memory_without, memory_with = [], [], [], []
    for _ in range(runs):
        wall, memory = timed(base)
        without.append(wall)
        memory_without.append(memory)
        wall, memory = timed([*base, '--regions'])
        with_.append(wall)
        memory_with.append(memory)
    ratios = [b / a for a, b in zip(without, with_)]
    print(f'{name}: without {statistics.median(without):.0f} ms, with --regions {statistics.median(with_):.0f} ms; '
          f'ratio median {statistics.median(with_) / statistics.median(without):.3f}, worst {max(ratios):.3f}; '
          f'peak memory {max(memory_without):.0f} MiB without, {max(memory_with):.0f} MiB with')
