#!/usr/bin/env python3
"""The fleet playbook run for real: three test hosts, each an sshd of this test's own on a loopback
address (127.0.0.2, .3 and .4) with a host key and a login key made for the test, each running
zenthoral-bench pinned to other cores; the page the playbook writes must then show the three."""

import argparse
import html.parser
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ADDRESSES = ["127.0.0.2", "127.0.0.3", "127.0.0.4"]
SKIP = 77


def free_port(address):
    with socket.socket() as probe:
        probe.bind((address, 0))
        return probe.getsockname()[1]


def cpu_sets():
    """Three different sets of the cores this process may use: one, two, then up to four (or the second
    alone on a machine of two)."""
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 2:
        return None
    third = cores[:4] if len(cores) >= 3 else cores[1:2]
    return [cores[:1], cores[:2], third]


def expand(cpus):
    cores = set()
    for part in cpus.split(","):
        low, _, high = part.partition("-")
        cores.update(range(int(low), int(high or low) + 1))
    return cores


def wait_for_port(address, port, sshd, bound_s=30):
    deadline = time.monotonic() + bound_s
    while time.monotonic() < deadline:
        if sshd.poll() is not None:
            return False
        try:
            with socket.create_connection((address, port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


class RunsTable(html.parser.HTMLParser):
    """The first column of the runs table's body, and each chart's series count."""

    def __init__(self):
        super().__init__()
        self.runs, self.series, self._in_runs, self._in_body, self._cell, self._row = [], {}, False, False, None, []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "table" and attrs.get("class") == "runs":
            self._in_runs = True
        elif tag == "tbody" and self._in_runs:
            self._in_body = True
        elif tag == "tr" and self._in_body:
            self._row = []
        elif tag in ("th", "td") and self._in_body:
            self._cell = ""
        elif tag == "figure":
            self.series[attrs.get("id")] = int(attrs.get("data-series", "0"))

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data

    def handle_endtag(self, tag):
        if tag in ("th", "td") and self._cell is not None:
            self._row.append(self._cell)
            self._cell = None
        elif tag == "tr" and self._in_body:
            self.runs.append(self._row)
        elif tag == "table":
            self._in_runs = self._in_body = False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--playbook", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    # The system's sshd, else the one tools/install-deps unpacks without installing its service.
    sshd_binary = next((p for p in ("/usr/sbin/sshd", "/var/cache/zenthoral-test/openssh-server/usr/sbin/sshd")
                        if os.access(p, os.X_OK)), "sshd")
    for tool in (sshd_binary, "ssh-keygen", "ansible-playbook"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (tools/install-deps --tests installs it)")
            sys.exit(SKIP)
    sets = cpu_sets()
    if sets is None:
        print("skipped: one core allowed, so the three hosts cannot be pinned differently")
        sys.exit(SKIP)
    # sshd insists on its privilege separation directory.
    try:
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
    except OSError as error:
        print(f"skipped: no /run/sshd for sshd ({error})")
        sys.exit(SKIP)

    os.makedirs(args.out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zenthoral-fleet-")
    path = lambda *names: os.path.join(work, *names)
    daemons = []
    try:
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path("host_key")], check=True)
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path("login_key")], check=True)
        shutil.copy(path("login_key.pub"), path("authorized_keys"))
        host_key = open(path("host_key.pub")).read().split()[:2]
        user = os.environ.get("USER") or subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()

        inventory, known_hosts = {}, []
        for index, address in enumerate(ADDRESSES):
            port = free_port(address)
            sshd = subprocess.Popen([
                sshd_binary, "-D", "-e", "-f", "/dev/null",
                "-o", f"ListenAddress={address}:{port}", "-o", f"HostKey={path('host_key')}",
                "-o", f"AuthorizedKeysFile={path('authorized_keys')}", "-o", f"PidFile={path(f'sshd{index}.pid')}",
                "-o", "UsePAM=no", "-o", "StrictModes=no", "-o", "PasswordAuthentication=no",
                "-o", "KbdInteractiveAuthentication=no", "-o", "PermitRootLogin=prohibit-password",
                "-o", "Subsystem=sftp internal-sftp", "-o", "LoginGraceTime=60", "-o", "LogLevel=ERROR"],
                stdout=open(path(f"sshd{index}.log"), "w"), stderr=subprocess.STDOUT)
            daemons.append(sshd)
            if not wait_for_port(address, port, sshd):
                sys.exit(f"sshd on {address}:{port} did not start: {open(path(f'sshd{index}.log')).read()}")
            cpus = ",".join(map(str, sets[index]))
            name = f"host-{'abc'[index]}"
            inventory[name] = {"ansible_host": address, "ansible_port": port, "zenthoral_cpus": cpus}
            known_hosts.append(f"[{address}]:{port} {' '.join(host_key)}")
        # YAML (as JSON), where "0,1" stays the text it is.
        json.dump({"fleet": {"hosts": inventory}}, open(path("hosts.yml"), "w"))
        open(path("known_hosts"), "w").write("\n".join(known_hosts) + "\n")

        environment = dict(os.environ,
                           ANSIBLE_HOME=path("ansible"), ANSIBLE_LOCAL_TEMP=path("ansible", "tmp"),
                           ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0",
                           ANSIBLE_PYTHON_INTERPRETER="/usr/bin/python3",
                           # No master connections left behind once the playbook ends.
                           ANSIBLE_SSH_ARGS=f"-o ControlMaster=no -o BatchMode=yes -o IdentitiesOnly=yes "
                                            f"-o StrictHostKeyChecking=yes -o UserKnownHostsFile={path('known_hosts')}")
        reports = path("reports")
        page = os.path.join(args.out_dir, "fleet.html")
        extra = {
            "ansible_user": user, "ansible_ssh_private_key_file": path("login_key"),
            "ansible_remote_tmp": path("remote-tmp"),
            "zenthoral_bench": args.bench, "zenthoral_controller_bench": args.bench,
            # A bounded run: as many repeats as a comparison asks, two press counts.
            "zenthoral_bench_args": ["--repeats=3", "--presses=1,2", "--sections=press,scaling,lag"],
            "zenthoral_reports": reports, "zenthoral_page": page,
        }
        # One host at a time, so that the runs on this one machine do not share its cores.
        play = subprocess.run(["ansible-playbook", "-i", path("hosts.yml"), "--forks", "1",
                               "-e", json.dumps(extra), args.playbook],
                              env=environment, capture_output=True, text=True, timeout=3000)
        print(play.stdout[-6000:])
        if play.returncode != 0:
            print(play.stderr[-4000:])
            sys.exit(f"ansible-playbook failed with {play.returncode}")

        checks = []  # (what, whether it holds)
        for index, name in enumerate(["host-a", "host-b", "host-c"]):
            report = json.load(open(os.path.join(reports, name + ".json")))
            cpus = expand(report["context"]["cpus"])
            checks.append((f"{name} ran on cores {sorted(cpus)}, asked {sets[index]}", cpus == set(sets[index])))
        table = RunsTable()
        table.feed(open(page).read())
        names = sorted(row[0] for row in table.runs)
        checks.append((f"the fleet page shows {names}", names == ["host-a", "host-b", "host-c"]))
        curves = table.series.get("chart-scaling")
        checks.append((f"the scaling chart has {curves} curves, one a host", curves == 3))
        shutil.copytree(reports, os.path.join(args.out_dir, "reports"), dirs_exist_ok=True)
        for what, holds in checks:
            print("ok:" if holds else "FAIL:", what)
        failed = sum(1 for _, holds in checks if not holds)
        print(f"{len(checks) - failed} passed, {failed} failed")
        sys.exit(1 if failed else 0)
    finally:
        for sshd in daemons:
            sshd.terminate()
        for sshd in daemons:
            try:
                sshd.wait(timeout=10)
            except subprocess.TimeoutExpired:
                sshd.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
