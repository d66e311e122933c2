#!/usr/bin/env bash
# apt-get that waits for the dpkg lock as apt's own lock timeout does, for ZENTHORAL_DPKG_LOCK_TIMEOUT seconds
# (default 300: an unattended upgrade may hold it that long), and then says plainly who held it.
# Usage: apt-get-waiting.sh APT_GET_ARGUMENTS...
set -uo pipefail
timeout=${ZENTHORAL_DPKG_LOCK_TIMEOUT:-300}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$timeout" "$@" >"$log" 2>&1
status=$?
cat "$log"
if [ "$status" -ne 0 ] && grep -Eq 'Could not get lock|Unable to acquire the dpkg' "$log"; then
  holder=$(grep -o 'held by process [0-9]* ([^)]*)' "$log" | tail -n 1)
  echo "FAIL: the dpkg lock was ${holder:-held by another program} for more than $timeout s" \
    "(ZENTHORAL_DPKG_LOCK_TIMEOUT); run again once it is done" >&2
fi
exit "$status"
