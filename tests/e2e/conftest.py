"""Fixtures of the end-to-end tests: the desktop the program runs on, and the program.

  pytest tests/e2e --app build/app/zenthoral [--desktop openbox|mutter] [--out-dir DIR]
                   [--docs-screenshot docs/screenshot.png]

ctest runs it for each desktop (tests/e2e/CMakeLists.txt says how to refresh docs/screenshot.png there).

A desktop other than openbox that is not installed ends the run with exit code 77 (skipped). The logs of
the program and the desktop, and a picture of the screen at each failure, go to a folder of each desktop
under <out-dir>/run, which the next run wipes; the window's screenshot to <out-dir>/screenshot.png.
"""

import os
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from desktop import DESKTOPS, TOOLS, Failure, Session  # noqa: E402
from program import App, benchmark_sum  # noqa: E402

SKIPPED = 77  # the exit code that tells ctest the desktop is not there to test


def pytest_addoption(parser):
    parser.addoption("--app", required=True, help="the built zenthoral binary")
    parser.addoption("--desktop", choices=sorted(DESKTOPS), default="openbox",
                     help="the desktop the program runs on (default: openbox)")
    parser.addoption("--out-dir", default=".", help="where the screenshot and logs of this run go")
    parser.addoption("--docs-screenshot", default=os.environ.get("ZENTHORAL_DOCS_SCREENSHOT"),
                     help="also save the window's screenshot here (docs/screenshot.png); "
                          "by default $ZENTHORAL_DOCS_SCREENSHOT")


def pytest_sessionstart(session):
    config = session.config
    desktop = DESKTOPS[config.getoption("--desktop")]
    missing = [t for t in desktop.tools if shutil.which(t) is None]
    if missing and not desktop.required:
        pytest.exit(f"{desktop.name}: not installed here: {' '.join(missing)} (tools/install-deps --tests installs it)",
                    returncode=SKIPPED)
    missing += [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        pytest.exit(f"tools missing: {' '.join(missing)} (tools/install-deps --tests installs them)", returncode=1)
    if not os.access(os.path.abspath(config.getoption("--app")), os.X_OK):
        pytest.exit(f"no program at {config.getoption('--app')}", returncode=1)


@pytest.fixture(scope="session")
def binary(request):
    return os.path.abspath(request.config.getoption("--app"))


@pytest.fixture(scope="session")
def desktop_kind(request):
    return DESKTOPS[request.config.getoption("--desktop")]


@pytest.fixture(scope="session")
def out_dir(request):
    path = os.path.abspath(request.config.getoption("--out-dir"))
    os.makedirs(path, exist_ok=True)
    return path


@pytest.fixture(scope="session")
def work(out_dir):
    """Logs and the private home of this run; kept for a look after a failure, wiped by the next run."""
    path = os.path.join(out_dir, "run")
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


@pytest.fixture(scope="session")
def docs_screenshot(request):
    path = request.config.getoption("--docs-screenshot")
    return os.path.abspath(path) if path else None


@pytest.fixture(scope="session")
def expected_sum():
    expected = str(benchmark_sum())
    print(f"      expected sum, counted independently: {expected}", flush=True)
    return expected


# The sessions up now, for the picture of the screen when a test fails.
_live_sessions = []


def _started_session(kind, work, name):
    """A desktop in a folder of its own: its logs, home and runtime folder are no other desktop's."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    session = Session(kind(), folder)
    _live_sessions.append(session)
    try:
        session.start()
    except Failure as e:
        session.stop()
        _live_sessions.remove(session)
        pytest.fail(f"the {kind.name} desktop did not start: {e}")
    return session


def _stopped(session):
    session.stop()
    _live_sessions.remove(session)


@pytest.fixture(scope="session")
def desktop(desktop_kind, work):
    """The desktop the tests share, up for the whole run."""
    session = _started_session(desktop_kind, work, "shared")
    yield session
    _stopped(session)


@pytest.fixture
def own_desktop(desktop_kind, work, request):
    """A desktop for one test alone, which may take it away."""
    session = _started_session(desktop_kind, work, request.node.name)
    yield session
    _stopped(session)


@pytest.fixture
def launch(binary):
    """Starts the program on a desktop and waits for its window to be active; kills what is left of
    each program at the test's end."""
    started = []

    def start(session, name):
        app = App(session, binary, name)
        started.append(app)
        return app.shown()
    yield start
    for app in started:
        app.kill()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if not report.failed:
        return
    for n, session in enumerate(s for s in _live_sessions if s.display):
        name = "".join(c if c.isalnum() or c in "-_." else "_" for c in item.name)
        shot = os.path.join(session.work, f"failure-{name}-{n}.png")
        try:
            subprocess.run(["import", "-window", "root", shot], env=session.env, capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            continue
        report.sections.append(("screen", f"screen at that failure: {shot}"))
