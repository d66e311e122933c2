"""The real program on a session's display, used the way a person would: xdotool clicks and types, the
clipboard (ctrl+a ctrl+c, then xclip) reads the boxes back."""

import math
import os
import re
import subprocess
import time

from desktop import Failure, describe_exit, die_with_parent, no_core_dumps, wait_for

TITLE = "Zenthoral"
FRAME = (669, 388, 462, 341)  # left, top, outer width, outer height

# What the sizeable frame with its system menu, minimise and maximise buttons lets a person do.
ALLOWED_ACTIONS = ["_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MINIMIZE",
                   "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_CLOSE"]

# Client-area rectangles of the controls the tests touch: left, top, width, height.
START_BUTTON = (272, 16, 97, 25)
MEMO = (8, 32, 209, 145)
RESULT_BOXES = {
    "Thread1Result": (272, 80, 121, 21),
    "Thread2Result": (272, 120, 121, 21),
    "Thread3Result": (272, 168, 121, 21),
    "Thread4Result": (272, 216, 121, 21),
}
PROC_TIME = (56, 240, 121, 21)
BOXES = dict(RESULT_BOXES, ProcTime=PROC_TIME, Memo1=MEMO)

CLOSE_BOUND_S = 1.0  # from the moment the close or the signal has been sent, or the display went
# A run too short to still be under way at the moment that matters proves nothing, and is tried again
# with twice the presses; on any machine a run of this many outlasts the tools' calls.
MOST_PRESSES = 4096


def longer_runs(first=1):
    """The press counts to try in turn, each twice the one before."""
    presses = first
    while presses <= MOST_PRESSES:
        yield presses
        presses *= 2


def benchmark_sum():
    """The sum the workers compute, counted here independently in double precision."""
    return sum(1 for i in range(1, 2_000_001) if abs(math.sin(math.sqrt(i))) > 0.5)


def worker_threads(pid):
    """Threads of the process that carry the program's own name, the main thread aside: the toolkit
    names its threads, the workers are unnamed."""
    try:
        with open(f"/proc/{pid}/comm") as f:
            own = f.read()
        count = 0
        for tid in os.listdir(f"/proc/{pid}/task"):
            if tid == str(pid):
                continue
            try:
                with open(f"/proc/{pid}/task/{tid}/comm") as f:
                    count += f.read() == own
            except OSError:
                pass  # the thread just ended
        return count
    except OSError:
        return 0


def all_threads(pid):
    """All threads of the process, in one read: counting thousands of workers one by one would take
    the processor from the program, on a slow machine most of it."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class App:
    """One run of the program on the session's display."""

    def __init__(self, session, binary, name):
        self.s = session
        self.name = name

        def setup():
            die_with_parent()
            no_core_dumps()
        self.proc = session.spawn([binary], name, preexec=setup)
        self.window = None
        self.memo_text = "Memo1\n"  # what the memo holds, as far as the tests have typed

    def diag(self):
        return f"program {describe_exit(self.proc.poll())}; its output:\n{self.s.tail(self.name)}"

    def shown(self):
        """Finds the window and waits until it is the active one."""
        self.find_window()
        self.ensure_active()
        return self

    def find_window(self):
        def visible():
            if self.proc.poll() is not None:
                raise Failure(f"the program ended before showing a window: {self.diag()}")
            r = self.s.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)], check=False)
            ids = r.stdout.split()
            return ids[0].decode() if len(ids) == 1 else None
        self.window = wait_for(visible, 60, "the program's window to be shown", self.diag)
        return self.window

    def frame_window(self):
        """The window manager's frame around ours: the ancestor that is a child of the root."""
        w = self.window
        for _ in range(10):
            tree = self.s.out(["xwininfo", "-tree", "-id", w])
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            if "(the root window)" in tree.split("Parent window id:")[1].splitlines()[0]:
                return w
            w = parent
        raise Failure("no frame window found below the root")

    def outer_frame(self):
        return self.s.desktop.outer_frame(self)

    def geometry(self, window):
        info = self.s.out(["xwininfo", "-id", window])
        num = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        return (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"))

    def title(self):
        r = self.s.run(["xprop", "-id", self.window, "_NET_WM_NAME"])
        m = re.search(r'= "(.*)"', r.stdout.decode(errors="replace"))
        return m.group(1) if m else None

    def icon_sizes(self):
        """Width and height of each image in the window's _NET_WM_ICON."""
        r = self.s.run(["xprop", "-id", self.window, "-notype", "32c", "_NET_WM_ICON"], check=False)
        m = re.search(r"=\s*(.*)", r.stdout.decode(errors="replace"))
        if not m:
            return []
        values = [int(v) for v in m.group(1).split(",") if v.strip().isdigit()]
        sizes = []
        while len(values) >= 2 and values[0] * values[1] <= len(values) - 2:
            w, h = values[0], values[1]
            sizes.append((w, h))
            values = values[2 + w * h:]
        return sizes

    def allowed_actions(self):
        r = self.s.run(["xprop", "-id", self.window, "_NET_WM_ALLOWED_ACTIONS"], check=False)
        m = re.search(r"=\s*(.*)", r.stdout.decode(errors="replace"))
        return [a.strip() for a in m.group(1).split(",")] if m else []

    def close(self):
        """Closes the window as a person would on this desktop; says how."""
        keys = self.s.desktop.close_keys
        if keys:
            self.keys(*keys)
            return "+".join(keys).replace("alt", "Alt")
        self.close_from_window_manager()
        return "close from the window manager"

    def close_from_window_manager(self):
        self.s.run(["wmctrl", "-i", "-c", self.window])

    def worker_threads(self):
        return worker_threads(self.proc.pid)

    def all_threads(self):
        return all_threads(self.proc.pid)

    def ui_thread_state(self):
        """What the UI thread is doing, as the kernel tells it: its state, and where it waits."""
        try:
            with open(f"/proc/{self.proc.pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{self.proc.pid}/wchan") as f:
                wchan = f.read().strip() or "-"
            return f"UI thread in state {state}, waiting in {wchan}"
        except OSError as e:
            return f"UI thread not readable: {e}"

    def ensure_active(self):
        def active():
            r = self.s.run(["xdotool", "getactivewindow"], check=False)
            if r.stdout.decode().strip() == self.window:
                return True
            self.s.run(["xdotool", "windowactivate", self.window], check=False)
            return False
        wait_for(active, 10, "the window to become active", self.diag, interval=0.2)

    def click(self, rect, repeat=1):
        """A click in the middle of rect; repeated clicks come 1 ms apart."""
        x, y = rect[0] + rect[2] // 2, rect[1] + rect[3] // 2
        again = ["--repeat", str(repeat), "--delay", "1"] if repeat > 1 else []
        self.s.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", *again, "1"],
                   timeout=15 + repeat * 0.1)

    def press_start(self, presses):
        """A click on the button, then Space on it as often as asked: quick presses pile up
        workers, where clicks that quick would merge into double clicks."""
        self.click(START_BUTTON)
        if presses > 1:
            self.s.run(["xdotool", "key", "--delay", "2"] + ["space"] * (presses - 1), timeout=60)

    def run_under_way(self, presses):
        """Presses as often as asked; the workers running once one is seen, or 0 when none was
        within a short wait (a run over before the tools could look, or no run started)."""
        self.press_start(presses)
        try:
            wait_for(self.worker_threads, 5, "workers to run", interval=0.005)
        except Failure:
            return 0
        return self.worker_threads()

    def keys(self, *keys):
        self.s.run(["xdotool", "key", "--delay", "20", *keys])

    def type(self, text):
        self.s.run(["xdotool", "type", "--delay", "15", text], timeout=60)

    def read_box(self, rect, empty_ok=False, timeout=15):
        """The text of a box, copied as a person would: click in, select all, copy.
        A marker put on the clipboard first tells "nothing copied" from a copy. An empty box
        copies nothing, so with empty_ok a copy that does not come within a short wait counts as
        empty; a copy of the memo then makes sure no late copy of this box is still on its way."""
        marker = self.set_clipboard_marker()
        deadline = time.monotonic() + (2 if empty_ok else timeout)
        resend = 0
        while True:
            if time.monotonic() >= resend:
                # Sent again now and then, in case the window was not yet taking input.
                self.click(rect)
                self.keys("ctrl+a", "ctrl+c")
                resend = time.monotonic() + 3
            text = self.clipboard()
            if text is not None and text != marker:
                return text
            if time.monotonic() > deadline:
                break
            if self.proc.poll() is not None:
                raise Failure(f"the program ended while a box was read: {self.diag()}")
            time.sleep(0.05)
        if not empty_ok:
            raise Failure(f"nothing was copied from the box at {rect[0]},{rect[1]} within {timeout} s. {self.diag()}")
        self.barrier()
        return ""

    def barrier(self):
        """Copies the memo, whose text is known, and waits for exactly that text: the program
        handles input in order, so every copy asked for before has been made by then."""
        marker = self.set_clipboard_marker()
        self.click(MEMO)
        self.keys("ctrl+a", "ctrl+c")
        seen = None
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            seen = self.clipboard()
            if seen == self.memo_text:
                return
            time.sleep(0.05)
        raise Failure(f"copying the memo gave {seen!r}, not its text {self.memo_text!r} "
                      f"({'nothing copied' if seen == marker else 'other text'}). {self.diag()}")

    def set_clipboard_marker(self):
        marker = f"<e2e marker {time.monotonic_ns()}>"
        # xclip stays in the background serving the marker until someone else owns the clipboard;
        # it goes with the X server at the latest.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], env=self.s.env, input=marker.encode(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10, check=True)
        return marker

    def clipboard(self):
        r = self.s.run(["xclip", "-o", "-selection", "clipboard"], check=False, timeout=10)
        return r.stdout.decode(errors="replace") if r.returncode == 0 else None

    def wait_exit(self, timeout):
        start = time.monotonic()
        while self.proc.poll() is None and time.monotonic() - start < timeout:
            time.sleep(0.005)
        return self.proc.poll()

    def assert_ends(self, end, what, running=""):
        """Ends the program with end(), and checks it is gone with exit code 0 within the bound,
        counted from the moment end() returned: the close sent, the signal sent, the display gone.
        end may say how it ended the program, for the messages."""
        what = end() or what
        sent = time.monotonic()
        rc = self.wait_exit(10)
        took = time.monotonic() - sent
        during = f", {running} workers running at the {what}" if running != "" else ""
        assert rc == 0, f"{describe_exit(rc)} after the {what}{during}; {self.diag()}"
        assert took <= CLOSE_BOUND_S, f"ended {took * 1000:.0f} ms after the {what}{during}"
        print(f"      exit code 0, {took * 1000:.0f} ms after the {what}{during}", flush=True)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
