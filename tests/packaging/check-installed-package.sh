#!/usr/bin/env bash
# Installs the built package on this machine with apt-get, as a user would, checks the installed desktop files,
# starts the installed program under its own X server with a window manager, waits for its window, checks that
# the window's WM_CLASS is the desktop entry's StartupWMClass, closes the window as a user would and expects
# exit code 0; runs the installed zenthoral-bench with no display at all and reads its JSON; then removes the package
# again. Needs root (or sudo without a password); a machine that already
# has the package installed is left alone. apt-get waits for a dpkg lock held by another program (an unattended
# upgrade) for ZENTHORAL_DPKG_LOCK_TIMEOUT seconds (apt-get-waiting.sh).
# Usage: check-installed-package.sh DEB APP_ID
set -euo pipefail
deb=$1 id=$2
skip=77
apt=(env ZENTHORAL_DPKG_LOCK_TIMEOUT="${ZENTHORAL_DPKG_LOCK_TIMEOUT:-300}" "$(dirname "$(realpath "$0")")/apt-get-waiting.sh")

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "SKIP: installing a package needs root or sudo without a password"
    exit $skip
  fi
fi
installed() { grep -qx 'install ok installed' <<<"$(dpkg-query -W -f='${Status}\n' zenthoral 2>/dev/null)"; }

# One run at a time on a machine, whichever build directory it comes from.
exec 9>/tmp/zenthoral-package-test.lock
flock 9
if installed; then
  echo "SKIP: zenthoral is already installed on this machine; not touching it"
  exit $skip
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  installed && "${as_root[@]}" "${apt[@]}" remove -y -q zenthoral >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"${as_root[@]}" "${apt[@]}" install -y -q --no-install-recommends "$(realpath "$deb")"
installed || { echo "FAIL: apt-get did not install zenthoral" >&2; exit 1; }
[ "$(command -v zenthoral)" = /usr/bin/zenthoral ] || fail "zenthoral on PATH is '$(command -v zenthoral)'"
desktop=/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "installed desktop entry does not validate"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" || fail "installed metainfo does not validate"

# Our own X server: -displayfd picks a free display and writes its number once it accepts clients.
exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 2>"$work/xvfb.log")
pids+=($!)
read -r display <&3 || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
until wmctrl -m >/dev/null 2>&1; do
  kill -0 "${pids[-1]}" 2>/dev/null || { echo "FAIL: openbox did not start" >&2; exit 1; }
  sleep 0.1
done

# The installed program, from PATH, with nothing of this test's environment but the display.
mkdir -m 700 "$work/runtime"
env -i DISPLAY="$DISPLAY" HOME="$work" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  zenthoral >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
until window=$(xdotool search --onlyvisible --name '^Zenthoral$' 2>/dev/null); do
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" && status=0 || status=$?
    cat "$work/app.log" >&2
    echo "FAIL: the installed program ended with exit code $status before showing its window" >&2
    exit 1
  fi
  sleep 0.1
done
window=$(head -n 1 <<<"$window")

wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
startup_wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$wm_class" ] && [ "$wm_class" = "$startup_wm_class" ] \
  || fail "window's WM_CLASS class '$wm_class' is not the desktop entry's StartupWMClass '$startup_wm_class'"

# As a user closes it: the window manager asks the window to close.
wmctrl -i -c "$window"
wait "$app" && status=0 || status=$?
[ "$status" -eq 0 ] || { cat "$work/app.log" >&2; fail "closing the window ended the program with exit code $status"; }

# The benchmark tool from PATH, with no display and no runtime directory: it must not need either.
if env -i HOME="$work" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  zenthoral-bench --repeats=1 --sections=press --format=json >"$work/bench.json" 2>"$work/bench.log"; then
  jq -e '.context.zenthoral_version and ([.benchmarks[] | select(.run_name | startswith("Press/"))] | length == 1)' \
    "$work/bench.json" >/dev/null || fail "the installed zenthoral-bench wrote no press to its JSON"
  [ -s "$work/bench.log" ] && { cat "$work/bench.log" >&2; fail "the installed zenthoral-bench wrote to standard error"; }
else
  cat "$work/bench.log" >&2
  fail "the installed zenthoral-bench failed without a display"
fi

"${as_root[@]}" "${apt[@]}" remove -y -q zenthoral >/dev/null
installed && fail "apt-get remove left zenthoral installed"
for program in zenthoral zenthoral-bench; do
  [ -e /usr/bin/$program ] && fail "/usr/bin/$program is still there after removal"
done
[ -e "$desktop" ] && fail "$desktop is still there after removal"

[ "$failures" -eq 0 ] || exit 1
echo "installed package ok"
