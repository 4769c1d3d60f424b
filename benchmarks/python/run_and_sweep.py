"""Speed of the Python package against the same work in C++.

    PYTHONPATH=build/python /usr/bin/python3 benchmarks/python/run_and_sweep.py [--turns N]

1. m.run of "4-1 Digital PI Controller" for 60 simulated seconds with its rows (a row every
   0.5 ms, 120,001 rows of 9 variables filled into numpy arrays) against the same run with
   every=60, whose two rows leave only the engine's work: the run in C++ without rows. Both in
   alternating turns, the best turn of each, so a machine busy with other work still gives a
   meaningful ratio.
2. A 16-point sweep of the same model (KVP 0.5 to 2 by 0.1, 2 s a point) on the default thread
   pool (one thread per processor) against jobs=1.
"""

import argparse
import os
import time

import zelvo

TITLE = "4-1 Digital PI Controller"


def best(turns, *works):
    times = [float("inf")] * len(works)
    for _ in range(turns):
        for i, work in enumerate(works):
            t0 = time.perf_counter()
            work()
            times[i] = min(times[i], time.perf_counter() - t0)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--turns", type=int, default=5)
    turns = parser.parse_args().turns

    def rows():
        zelvo.Model(TITLE).run(60)

    def bare():
        zelvo.Model(TITLE).run(60, every=60)

    t_rows, t_bare = best(turns, rows, bare)
    n = len(zelvo.Model(TITLE).run(60, vars=["vF"]))
    print(f"run 60 s with {n} rows: {t_rows:.3f} s ({60 / t_rows:.1f} sim s/s)")
    print(f"run 60 s without rows: {t_bare:.3f} s ({60 / t_bare:.1f} sim s/s)")
    print(f"rows to bare: {t_rows / t_bare:.3f}")

    vary = {"KVP": "0.5:2:0.1"}

    def all_cores():
        zelvo.sweep(TITLE, vary=vary, until=2)

    def one():
        zelvo.sweep(TITLE, vary=vary, until=2, jobs=1)

    t_all, t_one = best(max(1, turns // 2), all_cores, one)
    print(f"sweep of 16 points on {os.cpu_count()} threads: {t_all:.3f} s "
          f"({16 / t_all:.2f} points/s)")
    print(f"sweep of 16 points on 1 thread: {t_one:.3f} s ({16 / t_one:.2f} points/s)")
    print(f"speed-up: {t_one / t_all:.2f}")


if __name__ == "__main__":
    main()
