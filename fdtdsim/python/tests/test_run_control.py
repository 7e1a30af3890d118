"""Runs inside Python: progress, Ctrl-C, errors of the callback, runs one
after another."""
import os
import signal
import threading
import time

import numpy as np
import pytest

import fdtdsim
from conftest import thru_sim, tiny_sim


def long_run(output=""):
    # Decays to no limit it could reach soon: only a stop ends it.
    sim = thru_sim(output)
    for item in sim.items:
        if isinstance(item, (fdtdsim.Dump, fdtdsim.Signals)):
            item.remove()
    sim.radiation(None)
    sim.energy_limit = 1e-30
    sim.max_periods = 30  # a bound, should the stop never come
    return sim


def test_ctrl_c_stops_cleanly_and_returns_the_results_so_far(scratch):
    calls = []
    # Python threads go on while the run steps (the lock is released).
    ticks, done = [0], threading.Event()

    def tick():
        while not done.is_set():
            ticks[0] += 1
            time.sleep(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    timer = threading.Timer(2.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        started = time.monotonic()
        res = long_run("stopped.h5").run(progress=lambda *a: calls.append(a))
        seconds = time.monotonic() - started
    finally:
        timer.cancel()
        done.set()
        ticker.join()
    assert seconds > 2 and ticks[0] > 20 * seconds, (ticks, seconds)
    assert res.interrupted and not res.converged
    assert res.status == -43  # the command line's status of a run stopped by a signal
    assert res.steps > 0 and np.isfinite(res.s[:, :, 0]).all()
    # The result file of the Sim line holds the same partial result.
    on_disk = fdtdsim.read_result("stopped.h5")
    assert on_disk.converged is False and on_disk.steps == res.steps
    assert np.array_equal(on_disk.s, res.s, equal_nan=True)
    # About once a second: step, energy in dB, speed.
    assert 1 <= len(calls) <= 4, calls
    steps = [c[0] for c in calls]
    assert steps == sorted(steps) and steps[0] > 0
    assert all(len(c) == 3 and c[1] <= 0.0 and c[2] > 0 for c in calls), calls


def test_an_error_in_the_progress_callback_ends_the_run_and_is_raised(scratch):
    def progress(step, energy, speed):
        raise ZeroDivisionError("from the callback")

    with pytest.raises(ZeroDivisionError, match="from the callback"):
        long_run().run(progress=progress)
    # The process goes on running simulations.
    assert tiny_sim().run().converged


def test_runs_one_after_another_and_a_changed_copy(scratch):
    sim = tiny_sim()
    sim.output = ""
    first = sim.run()
    other = sim.copy()
    other.items[3].resistance = 25.0
    changed = other.run()
    again = sim.run(threads=2)
    assert first.converged and changed.converged
    assert np.array_equal(first.s, again.s, equal_nan=True)
    assert not np.array_equal(first.s[:, 1, 0], changed.s[:, 1, 0])
    np.testing.assert_array_equal(changed.port_impedance, [50.0, 25.0])
