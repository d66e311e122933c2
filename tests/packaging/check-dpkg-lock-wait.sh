#!/usr/bin/env bash
# apt-get-waiting.sh while another program holds the dpkg lock: one that lets go after a few seconds is waited
# for, one that holds on past the bound ends the run with a message naming it. apt takes its lock beside the
# dpkg status it reads, so the test holds the lock of a dpkg state of its own, never the machine's.
# Usage: check-dpkg-lock-wait.sh APT_GET_WAITING
set -euo pipefail
helper=$1
work=$(mktemp -d)
holders=()
cleanup() {
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
mkdir "$work/dpkg"
: >"$work/dpkg/status"
state=(-o "Dir::State::status=$work/dpkg/status" -o "Dir::Cache=$work/cache" check)

# hold SECONDS: takes the lock as apt and dpkg do (fcntl, not flock), on descriptor 3 says when it has it.
hold() {
  exec 3< <(exec /usr/bin/python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print(os.getpid(), flush=True)
time.sleep(float(sys.argv[2]))' "$work/dpkg/lock-frontend" "$1")
  holders+=($!)
  read -r holder <&3 || { echo "FAIL: the lock holder did not start" >&2; exit 1; }
}

hold 3
if ZENTHORAL_DPKG_LOCK_TIMEOUT=120 "$helper" "${state[@]}" >"$work/wait.log" 2>&1; then
  grep -q 'Waiting for cache lock' "$work/wait.log" || fail "apt-get did not wait for the lock: $(cat "$work/wait.log")"
else
  fail "apt-get failed although the lock was let go within its bound: $(cat "$work/wait.log")"
fi

hold 3600
if ZENTHORAL_DPKG_LOCK_TIMEOUT=2 "$helper" "${state[@]}" >"$work/held.log" 2>&1; then
  fail "apt-get went on while the lock was held"
else
  expected="FAIL: the dpkg lock was held by process $holder (python3) for more than 2 s"
  grep -qF "$expected" "$work/held.log" || fail "no clear message naming the holder: $(cat "$work/held.log")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "dpkg lock wait ok"
