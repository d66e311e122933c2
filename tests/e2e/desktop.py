"""The desktops the program is tried on, each with an X server of its own, and the processes run there.

  openbox  Xvfb (display chosen by -displayfd) with openbox as window manager
  mutter   GNOME's compositor, headless, in a session bus of its own; the program on its XWayland

Processes started here die with the test run (parent-death signal), so a killed run leaves no server
behind.
"""

import ctypes
import os
import re
import resource
import select
import signal
import subprocess
import time

# A person's tools, on every desktop.
TOOLS = ["xdotool", "xclip", "wmctrl", "xwininfo", "xprop", "import"]


class Failure(Exception):
    """Something the test waited for or asked of a tool did not happen."""


def die_with_parent():
    # Runs in the child between fork and exec: SIGKILL it when the test run goes away.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def describe_exit(rc):
    if rc is None:
        return "still running"
    if rc < 0:
        return f"killed by signal {signal.Signals(-rc).name}"
    if rc == 134:
        return "exit code 134 (abort)"
    return f"exit code {rc}"


def wait_for(pred, timeout, what, diagnose=lambda: "", interval=0.05):
    """pred's first true value, looked for until timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        v = pred()
        if v:
            return v
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}. {diagnose()}")
        time.sleep(interval)


def without_callers_desktop(env, **extra):
    """env less everything of the caller's desktop or of the offscreen test set-up: toolkit settings,
    runtime folder, bus, accessibility bus, session manager, display and its authority. (The C++ tests'
    tests/support/WithoutTheCallersDesktop.cpp keeps the same list.)"""
    kept = {k: v for k, v in env.items()
            if not k.startswith(("QT_", "XDG_", "DBUS_", "AT_SPI_", "WAYLAND_", "SESSION_MANAGER", "XAUTHORITY",
                                 "DISPLAY"))}
    return dict(kept, **extra)


class Session:
    """One desktop's display, and the programs run on it. Logs go to work/<name>.log."""

    def __init__(self, desktop, work):
        self.desktop = desktop
        self.work = work
        self.procs = []
        self.display = None
        self.env = None

    def spawn(self, argv, name, env=None, preexec=die_with_parent, **kw):
        with open(os.path.join(self.work, f"{name}.log"), "ab") as out:
            p = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, preexec_fn=preexec, **kw)
        self.procs.append(p)
        return p

    def start(self):
        self.desktop.start(self)
        print(f"      {self.desktop.name}: X server on display {self.display}", flush=True)

    def private_environment(self, **extra):
        """Nothing of the caller's desktop; a home and a runtime folder of this run's own."""
        home = os.path.join(self.work, "home")
        runtime = os.path.join(self.work, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700, exist_ok=True)
            os.chmod(d, 0o700)  # whatever the umask made of an existing one
        return without_callers_desktop(
            os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
            XDG_RUNTIME_DIR=runtime, DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"),
            **extra)

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def tail(self, name, lines=30):
        try:
            with open(os.path.join(self.work, f"{name}.log"), errors="replace") as f:
                return "".join(f.readlines()[-lines:]) or "(empty)"
        except OSError:
            return "(no log)"

    def run(self, argv, check=True, timeout=15, input=None):
        try:
            r = subprocess.run(argv, env=self.env, input=input, capture_output=True, timeout=timeout,
                               stdin=None if input is not None else subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout} s")
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
        return r

    def out(self, argv, **kw):
        return self.run(argv, **kw).stdout.decode(errors="replace")

    def screenshot(self, window, path):
        self.run(["import", "-window", window, path], timeout=30)


def children_named(parent, name):
    """The processes that parent started and that run the program name."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) == parent and comm == name:
            found.append(int(entry))
    return found


def process_gone(pid):
    """Ended: no such process any more, or one that only waits to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def read_line_from(session, rfd, proc, name, timeout):
    """One line a server writes to the descriptor it was given, as it says which display it took."""
    got = b""
    deadline = time.monotonic() + timeout
    while not got.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or proc.poll() is not None:
            raise Failure(f"{name} did not say where it listens ({describe_exit(proc.poll())}); "
                          f"log:\n{session.tail(name)}")
        ready, _, _ = select.select([rfd], [], [], remaining)
        if ready:
            chunk = os.read(rfd, 256)
            if not chunk:
                raise Failure(f"{name} closed its descriptor without saying where it listens; log:\n{session.tail(name)}")
            got += chunk
    os.close(rfd)
    return got.decode().strip()


def frame_extents(session, window):
    """Left, right, top, bottom of the frame the window manager declares around the window."""
    r = session.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], check=False)
    m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", r.stdout.decode(errors="replace"))
    return tuple(int(v) for v in m.groups()) if m else None


class Openbox:
    """Xvfb with openbox: a plain X11 desktop."""
    name = "openbox"
    tools = ["Xvfb", "openbox"]
    required = True  # the desktop every machine that builds the program tests on
    screen = "1280x1024x24"  # holds the whole window: its frame ends at 1131,729
    # The window manager closes the active window on this key, as a person would.
    close_keys = ["alt+F4"]

    def start(self, s):
        rfd, wfd = os.pipe()
        self.server = s.spawn(["Xvfb", "-displayfd", str(wfd), "-screen", "0", self.screen,
                               "-nolisten", "tcp", "-noreset"], "xvfb", env=dict(os.environ), pass_fds=(wfd,))
        os.close(wfd)
        s.display = ":" + read_line_from(s, rfd, self.server, "xvfb", 30)
        s.env = s.private_environment(DISPLAY=s.display)
        self.wm = s.spawn(["openbox", "--sm-disable"], "openbox")
        wait_for(lambda: s.run(["wmctrl", "-m"], check=False).returncode == 0,
                 10, "openbox to manage the display",
                 lambda: f"openbox {describe_exit(self.wm.poll())}; log:\n{s.tail('openbox')}")

    @staticmethod
    def outer_frame(app):
        """openbox's frame window, a child of the root, is exactly the frame a person sees."""
        return app.geometry(app.frame_window())

    def kill_display(self, s):
        """Returns once the server is gone: on a busy machine its own end can take seconds."""
        self.server.kill()
        self.server.wait()


class MutterXwayland:
    """GNOME's compositor, headless, with the program on its XWayland, as on a GNOME session on Wayland."""
    name = "mutter"
    tools = ["mutter", "Xwayland", "dbus-daemon"]
    required = False
    monitor = "1600x1200"
    # mutter takes its own keys from the Wayland side: keys sent through XWayland reach X clients only.
    # A person's Alt+F4 makes mutter send the close that _NET_CLOSE_WINDOW asks of it.
    close_keys = None

    def start(self, s):
        base = s.private_environment()
        runtime = base["XDG_RUNTIME_DIR"]
        bus = os.path.join(runtime, "bus")
        rfd, wfd = os.pipe()
        # The session bus mutter wants, of this run alone, as dbus-run-session gives one, but dying with
        # the test run.
        self.bus = s.spawn(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus,
                            f"--print-address={wfd}"], "dbus", env=base, pass_fds=(wfd,))
        os.close(wfd)
        address = read_line_from(s, rfd, self.bus, "dbus", 30)
        env = dict(base, DBUS_SESSION_BUS_ADDRESS=address)
        self.server = s.spawn(["mutter", "--headless", "--wayland", "--virtual-monitor", self.monitor,
                               "--wayland-display", "wayland-e2e", "--sm-disable"], "mutter", env=env)

        def xwayland():
            if self.server.poll() is not None:
                raise Failure(f"mutter {describe_exit(self.server.poll())}; log:\n{s.tail('mutter')}")
            with open(os.path.join(s.work, "mutter.log"), errors="replace") as f:
                m = re.search(r"Using public X11 display (:\d+)", f.read())
            auth = [n for n in os.listdir(runtime) if n.startswith(".mutter-Xwaylandauth.")]
            return (m.group(1), os.path.join(runtime, auth[0])) if m and auth else None
        s.display, auth = wait_for(xwayland, 30, "mutter to name its XWayland display",
                                   lambda: f"log:\n{s.tail('mutter')}")
        s.env = s.private_environment(DISPLAY=s.display, XAUTHORITY=auth)
        wait_for(lambda: "Name: Mutter" in s.run(["wmctrl", "-m"], check=False).stdout.decode(errors="replace"),
                 30, "mutter to manage its XWayland display",
                 lambda: f"mutter {describe_exit(self.server.poll())}; log:\n{s.tail('mutter')}")

    @staticmethod
    def outer_frame(app):
        """mutter's frame window reaches beyond the visible frame by its invisible resize borders; the
        frame a person sees is the one it declares around the client."""
        client = app.geometry(app.window)
        extents = frame_extents(app.s, app.window)
        if extents is None:
            raise Failure("mutter declared no _NET_FRAME_EXTENTS on the window")
        left, right, top, bottom = extents
        return (client[0] - left, client[1] - top, client[2] + left + right, client[3] + top + bottom)

    def kill_display(self, s):
        """Returns once mutter and its XWayland are gone: on a busy machine XWayland, left to notice
        mutter's end, took over 6 s to go, which is no time of the program's."""
        xwayland = children_named(self.server.pid, "Xwayland")
        self.server.kill()
        self.server.wait()
        for pid in xwayland:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for(lambda: all(map(process_gone, xwayland)), 60, "XWayland to go")


DESKTOPS = {d.name: d for d in (Openbox, MutterXwayland)}
