"""Two fits from two Python threads at once: the interpreter lock is
released while they compute, and each gives the bits of a fit alone."""
import threading

import numpy as np

import orbitlib


def test_two_fits_in_two_threads_give_the_fit_alone(example_fit):
    tle, observations, later, alone = example_fit
    results = [None, None]
    started = threading.Event()

    def work(slot):
        started.set()
        results[slot] = orbitlib.fit(observations, tle, threads=1)

    threads = [threading.Thread(target=work, args=(slot,)) for slot in (0, 1)]
    for t in threads:
        t.start()
    started.wait()
    # Python code of this thread runs while a fit is still computing: the
    # fits do not hold the interpreter lock.
    ran_during_a_fit = False
    while any(t.is_alive() for t in threads):
        sum(range(1000))
        ran_during_a_fit = ran_during_a_fit or any(t.is_alive() for t in threads)
    for t in threads:
        t.join()
    assert ran_during_a_fit
    for result in results:
        assert np.array_equal(result.rms, alone.rms)
        assert np.array_equal(result.state.position, alone.state.position)
        assert np.array_equal(result.state.velocity, alone.state.velocity)
        assert result.reflection_coefficient == alone.reflection_coefficient
    # Two predictions at once as well.
    predictions = [None, None]

    def predict(slot):
        predictions[slot] = results[slot].compare(later)

    threads = [threading.Thread(target=predict, args=(slot,)) for slot in (0, 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert np.array_equal(predictions[0].differences, predictions[1].differences)
    assert np.array_equal(predictions[0].differences, alone.compare(later).differences)


def test_ctrl_c_stops_a_fit_between_its_iterations(example_fit):
    """SIGINT during fit() (which runs without the interpreter lock) raises
    KeyboardInterrupt out of the fit at its next step, instead of after the
    fit has returned: the profiler sees the call end with the exception."""
    import os
    import signal
    import sys

    tle, observations, later, alone = example_fit
    ends = []

    def profile(frame, event, arg):
        if event in ("c_return", "c_exception") and arg is orbitlib.fit:
            ends.append(event)

    # A slow fit (one thread, no shared time-only work: some seconds), so
    # that the signal comes while it runs.
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    sys.setprofile(profile)
    timer.start()
    try:
        orbitlib.fit(observations, tle, threads=1, sharing=False)
    except KeyboardInterrupt:
        pass
    finally:
        sys.setprofile(None)
        timer.cancel()
    assert ends == ["c_exception"], "the fit ran to its end through the interrupt"
    # The module stays usable after the interrupt.
    again = orbitlib.fit(observations, tle, threads=2)
    assert np.array_equal(again.rms, alone.rms)


def test_the_first_prediction_after_a_fit_has_the_bits_of_any_other(example_fit):
    """The first compare() after a fit goes on from the stretch integrated
    on the pool since the fit returned; a second one integrates from the fit
    epoch; one thread has no such stretch; a fit without a thread count runs
    on the programs' count.  All give the same bits."""
    tle, observations, later, _ = example_fit
    results = []
    for threads in (3, 1):
        fit = orbitlib.fit(observations, tle, threads=threads)
        first, second = fit.compare(later), fit.compare(later)
        results += [first, second]
    results.append(orbitlib.fit(observations, tle).compare(later))
    for c in results[1:]:
        assert np.array_equal(c.differences, results[0].differences)
        assert np.array_equal(c.prediction.crs_velocity, results[0].prediction.crs_velocity)
