"""Ctrl+C and the progress callback: a long run stops within a second and writes nothing."""
import os
import signal
import threading
import time

import pytest

import drevik

LONG = drevik.Conditions()  # 78.5 million histories: about a minute of one core


@pytest.mark.parametrize("keywords", [{}, {"seed": 1, "threads": 2, "estimator": "expected"}],
                         ids=["fixed sequence", "seeded expected on 2 threads"])
def test_ctrl_c_stops_a_run_within_a_second(tmp_path, monkeypatch, keywords):
    monkeypatch.chdir(tmp_path)
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(1.0, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            drevik.run(LONG, **keywords)
        returned = time.monotonic()
    finally:
        timer.cancel()
    print(f"returned {returned - sent[0]:.3f} s after SIGINT")
    assert returned - sent[0] < 1.0
    assert list(tmp_path.iterdir()) == []


def test_progress_reaches_the_end_and_its_exception_stops_the_run():
    seen = []
    result = drevik.run(drevik.Conditions(photons_per_cm2=3000), progress=seen.append)
    done = [p.histories_done for p in seen]
    assert done == sorted(done) and seen[-1].fraction == 1.0 and seen[-1].histories_done == result.histories

    class Enough(Exception):
        pass

    def stop_early(progress):
        if progress.fraction > 0.02:
            raise Enough(progress)

    started = time.monotonic()
    with pytest.raises(Enough):
        drevik.run(LONG, progress=stop_early)
    assert time.monotonic() - started < 10
