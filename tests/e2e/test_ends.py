"""The program's end while workers compute: closed, sent SIGTERM, or its display gone. Each time it must
be gone at once, with exit code 0, however many workers are left."""

import signal

import pytest

from desktop import Failure, wait_for
from program import START_BUTTON, longer_runs

# One close proves little: the toolkit's teardown could hang now and then.
CLOSES_IN_A_ROW = 50
BURST_CLICKS = 1000
BURST_TAKE_S = 60


@pytest.fixture(scope="module")
def presses():
    """The presses a run needs to still be under way at the close, as found so far: it only grows."""
    return {"first": 1}


def end_during_a_run(launch, session, presses, name, end, what):
    """Presses until a run is under way, then ends the program with end(app)."""
    for count in longer_runs(presses["first"]):
        presses["first"] = count
        app = launch(session, f"{name}-{count}")
        running = app.run_under_way(count)
        if running:
            app.assert_ends(lambda: end(app), what, running)
            return
        print(f"      no worker seen after {count} presses, or the run ended before the {what}; pressing more",
              flush=True)
        app.kill()
    pytest.fail(f"no run lasted until the {what}, up to the most presses")


@pytest.mark.parametrize("cycle", range(1, CLOSES_IN_A_ROW + 1))
def test_close_during_a_run(launch, desktop, presses, cycle):
    end_during_a_run(launch, desktop, presses, f"zenthoral-close-{cycle}",
                     lambda app: app.close_from_window_manager(), "close")


def test_display_lost_during_a_run(launch, own_desktop, presses):
    """The display server going away during a run, as at many a log-off, ends the session; the time
    counts from the moment the server is gone."""
    end_during_a_run(launch, own_desktop, presses, "zenthoral-display-lost",
                     lambda app: app.s.desktop.kill_display(app.s), "display's end")


@pytest.mark.parametrize("ending", ["close", "SIGTERM"])
def test_end_after_a_burst_of_clicks(launch, desktop, ending):
    """A burst of quick clicks, as an impatient person makes, then the end: neither the close nor SIGTERM
    may wait behind the presses the program has still to take, or behind the thousands of workers."""
    app = launch(desktop, f"zenthoral-burst-{ending}")
    idle = app.all_threads()
    app.click(START_BUTTON, repeat=BURST_CLICKS)
    # The end comes once the program has taken most of the clicks and has thousands of workers, or, on a
    # machine quick enough to work them off nearly as they come, once the count falls from its height with
    # hundreds still running. A window that keeps answering takes the clicks in a second or two; one starved
    # by its workers never gets there.
    most = [idle]  # the most threads seen: workers that end make the count fall again

    def taken():
        now = app.all_threads()
        most[0] = max(most[0], now)
        falling = most[0] >= idle + BURST_CLICKS // 2 and now <= most[0] // 2
        return most[0] >= 2 * BURST_CLICKS or falling or app.proc.poll() is not None
    try:
        wait_for(taken, BURST_TAKE_S, "the clicks to be taken", interval=0.2)
    except Failure:
        # Not one click taken is no slow machine's doing: the window froze, or the clicks went elsewhere.
        # A press starts four workers at once, more than the toolkit's own threads that may come later.
        assert most[0] >= idle + 4, (f"no click of {BURST_CLICKS} taken in {BURST_TAKE_S} s, at most {most[0]} "
                                     f"threads; {app.ui_thread_state()}; {app.diag()}")
        # (That the window keeps answering behind a burst is tst_burst's to show, on any machine.)
        pytest.skip(f"at most {most[0]} threads {BURST_TAKE_S} s after {BURST_CLICKS} clicks: "
                    "too slow a machine for a burst")
    running = app.all_threads()
    end = app.close_from_window_manager if ending == "close" else lambda: app.proc.send_signal(signal.SIGTERM)
    app.assert_ends(end, f"{ending} after {BURST_CLICKS} clicks", running)
