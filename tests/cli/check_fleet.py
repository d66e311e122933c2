#!/usr/bin/env python3
"""The fleet playbook run for real against test hosts, each an sshd of this test's own on a loopback
address with a host key and a login key made for the test, and each host's zenthoral-bench a wrapper that
runs the real one, the build with a wrong sum, one of another version, a run that fails or never ends, or
writes a cut-short report, as the test sets it:

1. every host fine (a YAML inventory, the page's path relative): the page shows them all, each run on its cores;
2. again, now with a wrong sum, a corrupt report, a failing run, an unreachable host, a run that hangs (with a
   short time limit), names that are a path out of the reports folder, hold a NUL, or hold ": " (a wrong sum,
   among the runs), a host that cannot install the package, and a reference host named that gives no
   report: the page shows the good host and the wrong sums with this run's figures, names the others with
   why in their own words, and shows none of the first run's figures; nothing is written or removed outside
   the reports folder; the hanging run is ended; the playbook fails; no host keeps its temporary report;
3. every host fine again, the first of another program version, by the reference rule and then with the
   reference named: all shown, nothing of the failures left, the page says which run is the reference and
   why, and only the odd host is marked another version; a reference named that is no host is refused;
   then inventories without hosts (YAML and INI) fail and leave no page or report of the run before;
4. as an ordinary user, from a folder of its own, with the playbook in a folder it cannot write, the
   header's example word for word with an INI inventory (zenthoral_cpus=0,1 there is a list), and
   --limit: the reports and the page land in the user's folder; a host whose reports go where the user
   cannot write is named, and keeps no temporary report."""

import argparse
import ctypes
import html.parser
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HOSTS = ["host-a", "host-b", "host-c", "host-d", "host-e"]
# Hosts of the second run's inventory beside those, each an sshd's above under another name: a run that never
# ends, names that are no file's name or hold the separator of --failed-host, a host that cannot install.
HANG, ESCAPE, NUL, ODD, NO_INSTALL = "hang", "../escape", "nul\0name", "it's: odd", "no-install"
EXTRA = [HANG, ESCAPE, NUL, ODD, NO_INSTALL]
SUDO_SAYS = ("sudo: a terminal is required to read the password; either use the -S option to read from standard "
             "input or configure an askpass helper")
# The hanging host's limit: short, and far beyond what starting its run takes.
HANG_TIMEOUT = 10
SKIP = 77
# Short runs: the test is of the playbook, not of the figures.
BENCH_ARGS = ["--repeats=1", "--sections=press"]


def sshd_binary():
    """The sshd to start the test hosts with, or None: the system's, else the one tools/install-deps --tests
    unpacks from its package without installing its service."""
    return next((p for p in ("/usr/sbin/sshd", "/var/cache/zenthoral-test/openssh-server/usr/sbin/sshd")
                 if os.access(p, os.X_OK)), None)


def end_with_this_test():
    """In the child: ended by the kernel if this test dies, however it dies."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def free_port(address):
    with socket.socket() as probe:
        probe.bind((address, 0))
        return probe.getsockname()[1]


def listening(address, port):
    try:
        with socket.create_connection((address, port), timeout=1):
            return True
    except OSError:
        return False


def cpu_sets():
    """A set of the cores this process may use for each host, of two cores or one, in turn."""
    cores = sorted(os.sched_getaffinity(0))
    if len(cores) < 2:
        return None
    return [cores[:2] if index % 2 == 0 else cores[:1] for index in range(len(HOSTS))]


def expand(cpus):
    cores = set()
    for part in cpus.split(","):
        low, _, high = part.partition("-")
        cores.update(range(int(low), int(high or low) + 1))
    return cores


class Page(html.parser.HTMLParser):
    """The body rows of each table, and the terms and descriptions of each list, by its classes."""

    def __init__(self, text):
        super().__init__()
        self.tables, self._classes, self._body, self._cell, self._row = {}, None, False, None, []
        self.feed(text)

    def rows(self, css_class):
        return self.tables.get(css_class, [])

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("table", "dl"):
            self._classes = (attrs.get("class") or "").split()
            self._body = tag == "dl"
        elif tag == "tbody" and self._classes is not None:
            self._body = True
        elif tag in ("tr", "dt") and self._body:
            self._row = []
        if tag in ("th", "td", "dt", "dd") and self._body:
            self._cell = ""

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data

    def handle_endtag(self, tag):
        if tag in ("th", "td", "dt", "dd") and self._cell is not None:
            self._row.append(self._cell)
            self._cell = None
        if tag in ("tr", "dd") and self._body:
            for css_class in self._classes:
                self.tables.setdefault(css_class, []).append(self._row)
        elif tag in ("table", "dl"):
            self._classes, self._body = None, False


def reference_note(path):
    """The page's line that says which run the others are compared with."""
    lines = open(path).read().splitlines() if os.path.exists(path) else []
    return next((line for line in lines if "compared with the first one given" in line), "")


def read_page(path):
    return Page(open(path).read() if os.path.exists(path) else "")


class Fleet:
    """The test hosts: keys, one sshd an address, each host's bench wrapper and the mode it runs in."""

    def __init__(self, work, sshd, bench, wrong_sum_bench):
        self.work, self.sshd, self.daemons, self.ports = work, sshd, {}, {}
        # The files of a host by its number, as a name may hold a / or a quote.
        self.numbers = {name: number for number, name in enumerate(HOSTS + EXTRA)}
        for key in ("host_key", "login_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", self.path(key)], check=True)
        shutil.copy(self.path("login_key.pub"), self.path("authorized_keys"))
        self.host_key = " ".join(open(self.path("host_key.pub")).read().split()[:2])
        for index, name in enumerate(HOSTS):
            address = f"127.0.0.{index + 2}"
            self.ports[name] = (address, free_port(address))
        for name, number in self.numbers.items():
            wrapper = self.bench(name)
            # The report's path is logged, so that the test can see the host kept no temporary report; a hanging
            # run's process, so that it can see it ended.
            open(wrapper, "w").write(f"""#!/bin/sh
for argument; do case $argument in --out=*) out=${{argument#--out=}};; esac; done
echo "$out" >> {self.path('outs')}
case $(cat {self.path(f'mode-{number}')}) in
  good) exec {bench} "$@";;
  other-version) {bench} "$@"; status=$?
    sed -i 's/"zenthoral_version": "[^"]*"/"zenthoral_version": "0.9.0"/' "$out"; exit $status;;
  wrong-sum) exec {wrong_sum_bench} "$@";;
  corrupt) {bench} "$@" >/dev/null; status=$?; truncate -s 1000 "$out"; exit $status;;
  fail) printf 'a NUL\\0and a tab\\tsaid\\n' >&2; exec {bench} "$@" --repeats=0;;
  hang) echo $$ >> {self.path('hanging')}; exec sleep 100000;;
esac
""")
            os.chmod(wrapper, 0o755)
            self.set_mode(name, "good")
        open(self.path("known_hosts"), "w").write(
            "".join(f"[{address}]:{port} {self.host_key}\n" for address, port in self.ports.values()))
        os.chmod(self.path("known_hosts"), 0o644)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def bench(self, name):
        return self.path(f"bench-{self.numbers[name]}")

    def set_mode(self, name, mode):
        open(self.path(f"mode-{self.numbers[name]}"), "w").write(mode)

    def start(self, name):
        address, port = self.ports[name]
        log = self.path(f"sshd-{name}.log")
        sshd = subprocess.Popen([
            self.sshd, "-D", "-e", "-f", "/dev/null",
            "-o", f"ListenAddress={address}:{port}", "-o", f"HostKey={self.path('host_key')}",
            "-o", f"AuthorizedKeysFile={self.path('authorized_keys')}", "-o", f"PidFile={self.path(f'sshd-{name}.pid')}",
            "-o", "UsePAM=no", "-o", "StrictModes=no", "-o", "PasswordAuthentication=no",
            "-o", "KbdInteractiveAuthentication=no", "-o", "PermitRootLogin=prohibit-password",
            "-o", "Subsystem=sftp internal-sftp", "-o", "LoginGraceTime=60", "-o", "LogLevel=ERROR"],
            stdout=open(log, "w"), stderr=subprocess.STDOUT, preexec_fn=end_with_this_test)
        self.daemons[name] = sshd
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and sshd.poll() is None and not listening(address, port):
            time.sleep(0.1)
        if not listening(address, port):
            sys.exit(f"sshd on {address}:{port} did not start: {open(log).read()}")

    def stop(self, name):
        sshd = self.daemons.pop(name, None)
        if sshd is None:
            return
        sshd.terminate()
        try:
            sshd.wait(timeout=10)
        except subprocess.TimeoutExpired:
            sshd.kill()
            sshd.wait()

    def stop_all(self):
        for name in list(self.daemons):
            self.stop(name)

    def temporary_reports_left(self):
        """The hosts' temporary reports that are still there."""
        if not os.path.exists(self.path("outs")):
            return []
        return [out for out in open(self.path("outs")).read().split() if os.path.exists(out)]

    def hanging_runs_left(self):
        """The processes of hanging runs that still live."""
        if not os.path.exists(self.path("hanging")):
            return []
        pids = [int(pid) for pid in open(self.path("hanging")).read().split()]
        return [pid for pid in pids if os.path.exists(f"/proc/{pid}") and
                open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()[0] != "Z"]


def ansible_environment(home):
    """ansible-playbook's environment, with everything it writes under home."""
    return dict(os.environ, HOME=home,
                ANSIBLE_HOME=os.path.join(home, "ansible"), ANSIBLE_LOCAL_TEMP=os.path.join(home, "ansible", "tmp"),
                ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0", ANSIBLE_PYTHON_INTERPRETER="/usr/bin/python3")


def ssh_args(fleet):
    # No master connections left behind once the playbook ends.
    return (f"-o ControlMaster=no -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=yes "
            f"-o UserKnownHostsFile={fleet.path('known_hosts')}")


def play(command, environment, cwd, as_user=None, timeout=900):
    """ansible-playbook as a user runs it from a shell in cwd: PWD is that folder."""
    environment = dict(environment, PWD=cwd)
    if as_user:
        command = ["setpriv", f"--reuid={as_user.pw_uid}", f"--regid={as_user.pw_gid}", "--clear-groups", "--"] + command
    started = time.monotonic()
    try:
        done = subprocess.run(command, env=environment, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired as expired:
        # Named as a run that never ended, which the checks then fail on.
        output = lambda text: text.decode(errors="replace") if isinstance(text, bytes) else text or ""
        done = subprocess.CompletedProcess(command, None, output(expired.stdout), output(expired.stderr))
    print(f"$ {' '.join(command)}\n  (in {cwd}, exit code {done.returncode}, {time.monotonic() - started:.0f} s)")
    print(done.stdout[-5000:])
    if done.stderr.strip():
        print(done.stderr[-2000:])
    return done


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True)
    parser.add_argument("--wrong-sum-bench", required=True)
    parser.add_argument("--playbook", required=True)
    parser.add_argument("--out-dir", required=True)
    # Longer runs give the page figures to show, as for the README's picture of it.
    parser.add_argument("--bench-args", default=" ".join(BENCH_ARGS), help="each host's zenthoral_bench_args")
    args = parser.parse_args()
    bench_args = args.bench_args.split()
    sshd = sshd_binary()
    if not sshd:
        print("skipped: no sshd to start the test hosts with (tools/install-deps --tests unpacks one)")
        sys.exit(SKIP)
    for tool in ("ssh-keygen", "ansible-playbook", "setpriv"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (tools/install-deps --tests installs it)")
            sys.exit(SKIP)
    sets = cpu_sets()
    if sets is None:
        print("skipped: one core allowed, so the hosts cannot be pinned differently")
        sys.exit(SKIP)
    # sshd insists on its privilege separation directory.
    try:
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
    except OSError as error:
        print(f"skipped: no /run/sshd for sshd ({error})")
        sys.exit(SKIP)

    os.makedirs(args.out_dir, exist_ok=True)
    # A test ended by a signal (ctest's timeout) still ends its daemons, in the finally below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    work = tempfile.mkdtemp(prefix="zenthoral-fleet-")
    os.chmod(work, 0o755)  # for the ordinary user of the fourth run
    checks = []  # (what, whether it holds)
    check = lambda what, holds: checks.append((what, bool(holds)))
    fleet = Fleet(work, sshd, os.path.abspath(args.bench), os.path.abspath(args.wrong_sum_bench))
    try:
        for name in HOSTS:
            fleet.start(name)
        user = pwd.getpwuid(os.getuid())
        environment = dict(ansible_environment(fleet.path("home")), ANSIBLE_SSH_ARGS=ssh_args(fleet))
        reports, page = fleet.path("reports"), fleet.path("fleet.html")
        inventory = {name: {"ansible_host": address, "ansible_port": port,
                            "zenthoral_cpus": ",".join(map(str, sets[index])),
                            "zenthoral_bench": fleet.bench(name)}
                     for index, (name, (address, port)) in enumerate(fleet.ports.items())}
        # YAML (as JSON), where "0,1" stays the text it is.
        json.dump({"fleet": {"hosts": inventory}}, open(fleet.path("hosts.yml"), "w"))
        # The second run's, with the hosts of odd names and fates on host-a's sshd.
        extra_hosts = {name: dict(inventory["host-a"], zenthoral_bench=fleet.bench(name)) for name in EXTRA}
        extra_hosts[HANG]["zenthoral_host_timeout"] = HANG_TIMEOUT
        # Where sudo wants a password it cannot be given, in words Ansible does not know, and a user to become
        # that is not the one logged in, or Ansible would not ask sudo at all.
        open(fleet.path("sudo"), "w").write(f"#!/bin/sh\necho '{SUDO_SAYS}' >&2\nexit 1\n")
        os.chmod(fleet.path("sudo"), 0o755)
        extra_hosts[NO_INSTALL].update(zenthoral_bench=fleet.path("no-such-bench"), ansible_become_exe=fleet.path("sudo"),
                                       ansible_become_user="daemon")
        json.dump({"fleet": {"hosts": {**inventory, **extra_hosts}}}, open(fleet.path("hosts-odd.yml"), "w"))
        extra = {"ansible_user": user.pw_name, "ansible_ssh_private_key_file": fleet.path("login_key"),
                 "ansible_remote_tmp": fleet.path("remote-tmp"), "zenthoral_controller_bench": os.path.abspath(args.bench),
                 "zenthoral_bench_args": bench_args, "zenthoral_reports": reports, "zenthoral_page": "fleet.html"}
        command = ["ansible-playbook", "-i", fleet.path("hosts.yml"), "-e", json.dumps(extra), args.playbook]

        def check_all_fine(what, more=[]):
            done = play(command + more, environment, work)
            check(f"{what}: the playbook exits 0 (got {done.returncode})", done.returncode == 0)
            shown = read_page(page)
            names = sorted(row[0] for row in shown.rows("runs"))
            check(f"{what}: the page shows {names}", names == HOSTS)
            check(f"{what}: the page names no failed host", not shown.rows("failed-hosts"))

        # 1. Every host fine.
        check_all_fine("every host fine")
        earlier = {}
        for index, name in enumerate(HOSTS):
            file = os.path.join(reports, name + ".json")
            earlier[name] = open(file).read() if os.path.exists(file) else ""
            cpus = expand(json.loads(earlier[name])["context"]["cpus"]) if earlier[name] else set()
            check(f"{name} ran on cores {sorted(cpus)}, asked {sets[index]}", cpus == set(sets[index]))

        # 2. A wrong sum, a corrupt report, a failing run (its message with a NUL and a tab), an unreachable
        # host, a run that hangs, a name that is a path out of the reports folder, one with a NUL, one holding
        # ": " (with a wrong sum, so that its report is among the runs) and a host where the package cannot be
        # installed.
        for name, mode in (("host-b", "wrong-sum"), ("host-c", "corrupt"), ("host-d", "fail"), (HANG, "hang"),
                           (ODD, "wrong-sum")):
            fleet.set_mode(name, mode)
        fleet.stop("host-e")
        # What the escaping name would have removed, then written over.
        outside = os.path.join(reports, ESCAPE + ".json")
        os.makedirs(reports, exist_ok=True)
        open(outside, "w").write("not the playbook's\n")
        # The reference named is one without a report.
        odd_command = ["ansible-playbook", "-i", fleet.path("hosts-odd.yml"), "-e", json.dumps(extra),
                       "-e", "zenthoral_reference_host=host-c", args.playbook]
        # Far beyond the hanging host's limit: a run that hangs is ended here, and fails.
        second = play(odd_command, environment, work, timeout=300)
        check(f"hosts failed: the playbook exits 2 (got {second.returncode})", second.returncode == 2)
        check("hosts failed: the page is written", os.path.exists(page))
        shown = read_page(page)
        runs = {row[0]: row for row in shown.rows("runs")}
        check(f"hosts failed: the page shows the runs of {sorted(runs)}", sorted(runs) == sorted(["host-a", "host-b", ODD]))
        check("hosts failed: host-b's wrong sum is marked on the page",
              "wrong sum" in runs.get("host-b", [""])[-1])
        failed = {row[0]: row[1] for row in shown.rows("failed-hosts")}
        for name, why in (("host-b", ["exit code 1: zenthoral-bench: ", ": wrong sum: "]),
                          ("host-c", ["corrupt report: not JSON or cut short"]), ("host-d", ["exit code 2: a NUL and a tab said; zenthoral-bench: --repeats"]),
                          ("host-e", ["unreachable: "]), (HANG, [f"timed out after {HANG_TIMEOUT} s"]),
                          (ESCAPE, ["cannot be a file name"]), (NUL, ["cannot be a file name"]), (ODD, ["exit code 1: zenthoral-bench: ", ": wrong sum: "]),
                          (NO_INSTALL, [f"cannot install zenthoral: {SUDO_SAYS}"])):
            check(f"hosts failed: the page names {name} with {failed.get(name)!r}",
                  all(part in failed.get(name, "") for part in why))
        named = ["host-b", "host-c", "host-d", "host-e"] + EXTRA
        check(f"hosts failed: only those are named ({sorted(failed)})", sorted(failed) == sorted(named))
        check(f"hosts failed: no reason is longer than a few lines ({max(map(len, failed.values()), default=0)} characters)",
              all(len(why) < 1000 for why in failed.values()))
        check("hosts failed: host-b and it's: odd are named as among the runs, the others not",
              all("among the runs" in failed.get(name, "") for name in ("host-b", ODD)) and
              not any("among the runs" in failed.get(name, "") for name in named if name not in ("host-b", ODD)))
        for name in named:
            check(f"hosts failed: the output fails {name}", f"fatal: [{name}]: FAILED!" in second.stdout)
        # As the output shows a message: a JSON string.
        check("hosts failed: the output sums them up",
              json.dumps(f"{len(named)} of {len(HOSTS + EXTRA)} hosts failed: {', '.join(named)}")[1:-1] in second.stdout
              and f"{len(named) - 2} hosts gave no report" in second.stdout)
        for name in ("host-a", "host-b"):
            file = os.path.join(reports, name + ".json")
            fresh = open(file).read() if os.path.exists(file) else ""
            check(f"hosts failed: {name}'s report is this run's", fresh and fresh != earlier[name])
        for name in ("host-c", "host-d", "host-e"):
            check(f"hosts failed: no report of the first run is left for {name}",
                  not os.path.exists(os.path.join(reports, name + ".json")))
        check("hosts failed: host-c's corrupt report is kept aside",
              os.path.exists(os.path.join(reports, "host-c.json.corrupt")))
        check(f"hosts failed: nothing of {ESCAPE} is written or removed outside the reports folder",
              os.path.exists(outside) and open(outside).read() == "not the playbook's\n"
              and sorted(os.listdir(reports)) == sorted(["host-a.json", "host-b.json", "host-c.json.corrupt", ODD + ".json"]))
        note = reference_note(page)
        check(f"hosts failed: the page says host-a's run is the reference, as host-c named gave no report ({note!r})",
              "names host-c, which gave no report; so host-a's" in note and "most common" in note)
        left = fleet.temporary_reports_left()
        check(f"hosts failed: no host keeps a temporary report ({left})", not left)
        hanging = fleet.hanging_runs_left()
        check(f"hosts failed: the hanging run is ended ({hanging})", os.path.exists(fleet.path("hanging")) and not hanging)
        if os.path.exists(page):
            shutil.copy(page, os.path.join(args.out_dir, "fleet.html"))
        if os.path.exists(outside):
            os.remove(outside)

        # 3. Every host fine again, after the failures, host-a with another program version: the reference
        # is the first of the most common version, then the one named.
        for name in HOSTS:
            fleet.set_mode(name, "good")
        fleet.set_mode("host-a", "other-version")
        fleet.start("host-e")
        for named, reference, why in ((None, "host-b", "most common"), ("host-c", "host-c", "named by zenthoral_reference_host")):
            what = f"fine again, host-a of another version, zenthoral_reference_host={named}"
            check_all_fine(what, ["-e", f"zenthoral_reference_host={named}"] if named else [])
            check(f"{what}: the reports are this run's alone ({sorted(os.listdir(reports))})",
                  sorted(os.listdir(reports)) == sorted(name + ".json" for name in HOSTS))
            shown = read_page(page)
            note = reference_note(page)
            check(f"{what}: the page says {reference}'s run is the reference, and why ({note!r})",
                  f"given: {reference}'s" in note and why in note)
            marked = sorted(row[0] for row in shown.rows("runs") if "another program version" in row[-1])
            check(f"{what}: only host-a is another program version ({marked})", marked == ["host-a"])
        # Mistakes in the settings, refused before any host is touched.
        for given, said in (("zenthoral_reference_host=host-z", "no host host-z"),
                            ("zenthoral_host_timeout=0", "'0' is not a whole number of seconds above 0")):
            done = play(command + ["-e", given], environment, work)
            check(f"{given}: the playbook fails (exit code {done.returncode}) and says {said!r}",
                  done.returncode not in (0, None) and said in done.stdout)
        fleet.set_mode("host-a", "good")

        # An inventory without hosts, YAML and INI, after a run whose page and reports are still there.
        shutil.copytree(reports, fleet.path("reports-kept"))
        open(fleet.path("page-kept.html"), "w").write("the page of the run before\n")
        for kind, text in (("an empty YAML group", json.dumps({"fleet": {"hosts": {}}})), ("an INI of [fleet] alone", "[fleet]\n")):
            empty = fleet.path("empty-hosts")
            open(empty, "w").write(text)
            shutil.copytree(fleet.path("reports-kept"), reports, dirs_exist_ok=True)
            shutil.copy(fleet.path("page-kept.html"), page)
            done = play(["ansible-playbook", "-i", empty, "-e", json.dumps(extra), args.playbook], environment, work)
            check(f"{kind}: the playbook fails (exit code {done.returncode}) and says why",
                  done.returncode not in (0, None) and "the inventory has no hosts" in done.stdout)
            check(f"{kind}: no page of the earlier run is left", not os.path.exists(page))
            check(f"{kind}: no report of the earlier run is left ({os.listdir(reports)})", not os.listdir(reports))

        # 4. An ordinary user, in a folder of its own, with the playbook where it cannot write.
        if os.getuid() == 0:
            controller_user = pwd.getpwnam("nobody")
        else:
            controller_user = None
            print("not root: the fourth run is this user's own, with the playbook's folder made read-only")
        installed = fleet.path("usr", "share", "zenthoral")
        os.makedirs(installed)
        shutil.copy(args.playbook, os.path.join(installed, "zenthoral-fleet.yml"))
        folder, home = fleet.path("user", "fleet"), fleet.path("user", "home")
        for made in (folder, home):
            os.makedirs(made)
        open(os.path.join(folder, "zenthoral_1.0.0_amd64.deb"), "wb").close()
        shutil.copy(fleet.path("login_key"), fleet.path("user", "login_key"))
        hosts_ini = ["[fleet]"] + [
            f"{name} ansible_host={host['ansible_host']} ansible_port={host['ansible_port']} "
            f"zenthoral_cpus={host['zenthoral_cpus']} zenthoral_bench={host['zenthoral_bench']}"
            # host-b's reports go where the user cannot write, as they did beside the installed playbook.
            + (f" zenthoral_reports={installed}" if name == "host-b" else "")
            for name, host in inventory.items()] + [
            "[fleet:vars]", f"ansible_user={user.pw_name}", f"ansible_ssh_private_key_file={fleet.path('user', 'login_key')}",
            f"ansible_remote_tmp={fleet.path('remote-tmp')}", f"zenthoral_controller_bench={os.path.abspath(args.bench)}", f"zenthoral_bench_args=\"{' '.join(bench_args)}\""]
        open(os.path.join(folder, "hosts.ini"), "w").write("\n".join(hosts_ini) + "\n")
        if controller_user:
            for root, _, files in os.walk(fleet.path("user")):
                for name in [root] + [os.path.join(root, file) for file in files]:
                    os.chown(name, controller_user.pw_uid, controller_user.pw_gid)
        else:
            os.chmod(installed, 0o555)
        before = sorted(os.listdir(installed))
        # nobody's home is /nonexistent: the controller's own temporary files go under the one made for it.
        user_environment = dict(ansible_environment(home), ANSIBLE_SSH_ARGS=ssh_args(fleet),
                                ANSIBLE_REMOTE_TMP=os.path.join(home, "remote-tmp"))
        fourth = play(["ansible-playbook", "-i", "hosts.ini", os.path.join(installed, "zenthoral-fleet.yml"),
                      "-e", "zenthoral_deb=./zenthoral_1.0.0_amd64.deb", "-e", "zenthoral_page=fleet.html",
                      "--limit", "host-a,host-b"], user_environment, folder, controller_user)
        check(f"ordinary user, a fetch refused: the playbook exits 2 (got {fourth.returncode})", fourth.returncode == 2)
        user_page = os.path.join(folder, "fleet.html")
        shown = read_page(user_page)
        names = sorted(row[0] for row in shown.rows("runs"))
        check(f"ordinary user, --limit host-a,host-b: the page in the user's folder shows {names}", names == ["host-a"])
        failed = {row[0]: row[1] for row in shown.rows("failed-hosts")}
        check(f"ordinary user: the page names host-b's refused fetch ({failed})",
              list(failed) == ["host-b"] and "fetch the report: " in failed["host-b"])
        user_report = os.path.join(folder, "zenthoral-reports", "host-a.json")
        cpus = expand(json.load(open(user_report))["context"]["cpus"]) if os.path.exists(user_report) else set()
        check(f"ordinary user: host-a's report in the user's folder, its run on {sorted(cpus)} "
              f"as the INI's zenthoral_cpus={inventory['host-a']['zenthoral_cpus']}",
              cpus == set(map(int, inventory["host-a"]["zenthoral_cpus"].split(","))))
        check(f"ordinary user, --limit host-a,host-b: only host-a's report is fetched",
              sorted(os.listdir(os.path.join(folder, "zenthoral-reports"))) == ["host-a.json"]
              if os.path.exists(user_report) else False)
        check("ordinary user: nothing is written beside the installed playbook", sorted(os.listdir(installed)) == before)
        left = fleet.temporary_reports_left()
        check(f"ordinary user: no host keeps a temporary report ({left})", not left)
    finally:
        fleet.stop_all()
        # A hanging run the playbook did not end is not left behind.
        for pid in fleet.hanging_runs_left():
            os.kill(pid, signal.SIGKILL)
        if os.path.isdir(fleet.path("reports")):
            shutil.copytree(fleet.path("reports"), os.path.join(args.out_dir, "reports"), dirs_exist_ok=True)
        shutil.rmtree(work, ignore_errors=True)
    # How the playbook names a host without a report: "NAME: REASON", a name holding colons too, or quoted as
    # JSON quotes a string, for a name that holds ": " or a quote.
    for given, code, output in ((["--failed-host=fe80::1: unreachable"], 0, "  fe80::1: unreachable\n"),
                                (["--failed-host=\"it's: odd\": timed out"], 0, "  it's: odd: timed out\n"),
                                (["--failed-host=\"say \\\"hi\\\": \\u00e9\": no"], 0, '  say "hi": \u00e9: no\n'),
                                (["--failed-host=host-x"], 2, "--failed-host takes"),
                                (["--failed-host=: no name"], 2, "--failed-host takes"),
                                (["--failed-host=\"it's: odd: no end quote"], 2, "--failed-host takes"),
                                (["--failed-host=\"\\x\": not JSON"], 2, "--failed-host takes")):
        done = subprocess.run([args.bench, "compare"] + given, capture_output=True, text=True)
        check(f"compare {given}: exit code {done.returncode}, {output.strip()!r} shown",
              done.returncode == code and output in (done.stdout if code == 0 else done.stderr))
    still = [f"{address}:{port}" for address, port in fleet.ports.values() if listening(address, port)]
    check(f"no test host listens after the test ({still})", not still)
    for what, holds in checks:
        print("ok:" if holds else "FAIL:", what)
    failures = sum(1 for _, holds in checks if not holds)
    print(f"{len(checks) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
