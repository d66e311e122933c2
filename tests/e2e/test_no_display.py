"""Without a display the start-up fails: a report on standard error and exit code 1."""

import os
import re
import subprocess

import pytest

from desktop import describe_exit, no_core_dumps, without_callers_desktop


def unused_display():
    return next(n for n in range(64000, 65000)
                if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"))


@pytest.mark.parametrize("display", ["unset", "served by nobody"])
def test_start_without_a_display(binary, desktop_kind, work, display):
    if not desktop_kind.required:
        pytest.skip("no desktop's own: tried with openbox")
    env = without_callers_desktop(os.environ, **({} if display == "unset" else {"DISPLAY": f":{unused_display()}"}))
    try:
        r = subprocess.run([binary], env=env, capture_output=True, timeout=30, stdin=subprocess.DEVNULL,
                           preexec_fn=no_core_dumps, cwd=work)
    except subprocess.TimeoutExpired as e:
        pytest.fail(f"still running after 30 s; stderr so far:\n{(e.stderr or b'').decode(errors='replace')}")
    err = r.stderr.decode(errors="replace")
    assert r.returncode == 1, f"{describe_exit(r.returncode)}; stderr:\n{err}"
    lines = err.splitlines()
    at = next((i for i, line in enumerate(lines)
               if re.fullmatch(r"Exception \S+ in module zenthoral at (0x)?[0-9A-Fa-f]+\.", line)), None)
    assert at is not None and at + 1 < len(lines) and lines[at + 1].strip() != "", \
        f"'Exception <kind> in module zenthoral at <address>.' then the message; stderr was:\n{err}"
