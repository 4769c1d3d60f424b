# Ctrl+C in a run, a measurement and a threaded sweep, sent to a child interpreter as SIGINT.
import os
import signal
import subprocess
import sys
import time

import pytest

PRELUDE = """
import signal, sys, time
import zelvo
# A shell that starts its jobs in the background ignores SIGINT in them.
signal.signal(signal.SIGINT, signal.default_int_handler)
m = zelvo.Model("4-1 Digital PI Controller")
print("ready", flush=True)
try:
    {work}
    print("finished", flush=True)
except KeyboardInterrupt:
    print(time.monotonic(), flush=True)
    {after}
"""

# Each piece of work lasts many seconds uninterrupted; bounds well below that show it stopped
# at once rather than at the end of the work.
WORK = {
    "run": ("m.run(3000, every=1, vars='vF')",
            "assert 0 < m.time < 3000; print(len(m.run(0.01, vars='vF')), flush=True)", 1.0),
    "measurement": ("m.bode(order=13, average=64)",
                    "print(len(m.bode('Open', order=9)), flush=True)", 1.0),
    "threaded sweep": ("zelvo.sweep(m, vary={'KVP': [0.5, 1, 1.5, 2, 2.5, 3]}, until=3000, "
                       "every=1, vars='vF', jobs=2)",
                       "print(len(zelvo.sweep(m, vary={'KVP': [1]}, until=0.01)), flush=True)",
                       2.0),
}


@pytest.mark.parametrize("work, after, bound", WORK.values(), ids=WORK.keys())
def test_ctrl_c_stops_the_work_at_once_and_leaves_the_model_usable(work, after, bound):
    child = subprocess.Popen([sys.executable, "-c", PRELUDE.format(work=work, after=after)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             env=os.environ)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(0.5)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    assert child.returncode == 0, err
    lines = out.splitlines()
    assert lines[0] != "finished"
    assert float(lines[0]) - sent < bound
    assert int(lines[1]) > 0
