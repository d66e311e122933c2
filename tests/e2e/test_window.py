"""One program on the desktop, from its start to its close: the window as the window manager shows it,
the boxes at start, a run, typing, the keyboard, and the close of the idle window. The tests run in
this order and build on each other: what one typed, the next one reads."""

import os
import re
import shutil
import time

import pytest

from desktop import Failure, frame_extents, wait_for
from program import (ALLOWED_ACTIONS, BOXES, FRAME, MEMO, PROC_TIME, RESULT_BOXES, START_BUTTON, TITLE, App,
                     longer_runs)


@pytest.fixture(scope="module")
def app(desktop, binary):
    app = App(desktop, binary, "zenthoral-main")
    try:
        yield app.shown()
    finally:
        app.kill()


@pytest.fixture(scope="module")
def first_run(app):
    """One run: press, then read each box until its number is there. The time from the click to the
    read-back is a bound on one press's run, taken on this machine now."""
    app.ensure_active()
    clicked = time.monotonic()
    app.click(START_BUTTON)
    results = {}
    for name, rect in RESULT_BOXES.items():
        results[name] = wait_for(lambda: app.read_box(rect, empty_ok=True) or None, 60,
                                 f"{name} to be written", app.diag, interval=0)
    # The first completion notice may come after the last box was written.
    def proc_time_written():
        text = app.read_box(PROC_TIME)
        return text if text != "ProcTime" else None
    proc_time = wait_for(proc_time_written, 30, "ProcTime to be written", app.diag, interval=0.1)
    span_s = time.monotonic() - clicked
    return {"results": results, "proc_time": proc_time, "span_s": span_s}


def test_title(app):
    assert app.title() == TITLE


def test_icon_32x32(app):
    sizes = app.icon_sizes()
    assert (32, 32) in sizes, "icon sizes " + (", ".join(f"{w}x{h}" for w, h in sizes) or "none")


def test_frame_place_and_outer_size(app):
    try:
        wait_for(lambda: app.outer_frame() == FRAME, 10, "the frame to reach its place")
    except Failure:
        pass  # asserted just below, with what it is
    assert app.outer_frame() == FRAME, "left, top, outer width, outer height"


def test_client_size_is_outer_size_less_frame(app):
    extents = frame_extents(app.s, app.window)
    assert extents is not None, "the window manager declared no _NET_FRAME_EXTENTS"
    left, right, top, bottom = extents
    client = app.geometry(app.window)
    assert client[2:] == (FRAME[2] - left - right, FRAME[3] - top - bottom), \
        f"client size, frame {extents} (left, right, top, bottom)"


def test_window_manager_offers_resize_minimise_maximise_close(app):
    actions = app.allowed_actions()
    lacking = [a for a in ALLOWED_ACTIONS if a not in actions]
    assert not lacking, f"offered: {' '.join(actions) or 'none'}"


AT_START = {"Memo1": "Memo1\n", "Thread1Result": "", "Thread2Result": "", "Thread3Result": "", "Thread4Result": "",
            "ProcTime": "ProcTime"}


@pytest.mark.parametrize("box, text", AT_START.items(), ids=AT_START)
def test_box_at_start(app, box, text):
    app.ensure_active()
    assert app.read_box(BOXES[box], empty_ok=text == "") == text


@pytest.mark.parametrize("box", RESULT_BOXES)
def test_run_shows_the_sum(first_run, expected_sum, box):
    assert first_run["results"][box] == expected_sum, f"counted {expected_sum}"


def test_proc_time_lies_within_the_run(first_run):
    proc_time = first_run["proc_time"]
    assert re.fullmatch(r"0|[1-9][0-9]*", proc_time), "a non-negative decimal integer"
    # Press and first completion both lie between the click sent and the read: the shown time cannot
    # exceed that span (1 ms for the tick's truncation).
    span_ms = first_run["span_s"] * 1000
    assert int(proc_time) <= span_ms + 2, f"{proc_time} ms shown, {span_ms:.0f} ms from click to read-back"


def test_screenshot(app, first_run, out_dir, docs_screenshot):
    # The caret in the memo and no selection left over from the copies; then a moment to repaint.
    app.click(MEMO)
    app.keys("ctrl+End")
    time.sleep(0.5)
    shot = os.path.join(out_dir, "screenshot.png")
    if os.path.exists(shot):
        os.remove(shot)
    app.s.screenshot(app.frame_window(), shot)
    assert os.path.getsize(shot) > 0
    if docs_screenshot:
        shutil.copy(shot, docs_screenshot)
    print(f"      screenshot: {shot}" + (f" and {docs_screenshot}" if docs_screenshot else ""), flush=True)


# Thread1Result accepts typing, Thread2Result refuses it and keeps the sum.
@pytest.mark.parametrize("box, keys, typed, shows", [
    ("Thread1Result", "ctrl+a", "edited", "edited"),
    ("Thread2Result", "End", "9", None),  # None: the sum it showed
], ids=["Thread1Result accepts", "Thread2Result refuses"])
def test_typing_into_result_box(app, first_run, expected_sum, box, keys, typed, shows):
    app.click(RESULT_BOXES[box])
    app.keys(keys)
    app.type(typed)
    assert app.read_box(RESULT_BOXES[box]) == (shows or expected_sum)


def test_memo_takes_typing_during_a_run(app, first_run):
    """Workers must run from before the typing until after it; where the machine is too quick for
    that, more presses make the run longer. The read-back may come after the run."""
    for presses in longer_runs():
        app.later_presses = presses
        if not app.run_under_way(presses):
            continue  # a run that ended before we looked
        typed = f" typed {presses}"
        app.click(MEMO)
        app.keys("ctrl+End")
        app.type(typed)
        during = app.worker_threads() > 0
        want = app.memo_text + typed
        memo = app.read_box(MEMO)
        app.memo_text = memo
        assert memo == want, f"{presses} presses, workers {'still' if during else 'no longer'} running"
        if during:
            return
        print(f"      run of {presses} presses ended before the typing did; pressing more", flush=True)
    pytest.fail("no run lasted through the typing, up to the most presses (does Space on the focused button press it?)")


@pytest.fixture(scope="module")
def later_runs_over(app, first_run):
    # The presses' runs take at most as many times as long as the first run did, whatever the machine.
    presses = getattr(app, "later_presses", 1)
    wait_for(lambda: app.worker_threads() == 0, 120 + 10 * presses * first_run["span_s"], "the runs to end",
             app.diag, interval=0.1)


@pytest.mark.parametrize("box, shows", [
    ("Thread1Result", "the sum, over the typed text"),
    ("ProcTime", "the first run's time"),
], ids=["rewrite the edited Thread1Result", "leave ProcTime as the first run set it"])
def test_later_runs(app, first_run, later_runs_over, expected_sum, box, shows):
    want = expected_sum if box == "Thread1Result" else first_run["proc_time"]
    assert app.read_box(BOXES[box]) == want, shows


def test_tab_order(app, expected_sum):
    """The focus moves in the defined order, which is not the order on screen. Entering a box by Tab
    selects its text, so what is typed there replaces it: each box shows which one the focus reached."""
    order = ["Thread3Result", "Thread4Result", "ProcTime", "Thread1Result", "Thread2Result"]
    typed = ["3", "4", "5", "1", "2"]
    app.click(MEMO)
    for text in typed:
        app.keys("Tab")
        app.type(text)
    reached = {name: app.read_box(BOXES[name]) for name in order}
    want = dict(zip(order, typed), Thread2Result=expected_sum)  # the read-only box keeps its text
    assert reached == want, "Tab from Memo1 goes to " + ", ".join(order)


@pytest.mark.parametrize("key, start_from, keys", [
    ("Return", "Thread1Result", ["Tab", "Tab", "Return"]),
    ("Space", "Memo1", ["shift+Tab", "space"]),
], ids=["Return", "Space"])
def test_key_on_focused_button_starts_a_run(app, first_run, expected_sum, key, start_from, keys):
    bound = 60 + 10 * first_run["span_s"]
    app.click(RESULT_BOXES["Thread3Result"])
    app.keys("ctrl+a")
    app.type(key)
    app.click(BOXES[start_from])
    app.keys(*keys)
    wait_for(lambda: app.read_box(RESULT_BOXES["Thread3Result"]) == expected_sum, bound,
             f"a run after {' '.join(keys)} to rewrite Thread3Result", app.diag, interval=0.2)
    wait_for(lambda: app.worker_threads() == 0, bound, "the run to end", app.diag, interval=0.1)


def test_frame_unchanged_after_the_runs(app):
    assert app.outer_frame() == FRAME


def test_close_of_the_idle_window(app):
    app.ensure_active()
    app.assert_ends(app.close, "close")
