#!/usr/bin/env bash
# Start, press, close during the run, many times over: the real program must end every time with
# exit code 0 within 1 s of the close. It runs on an X server of its own (Xvfb, display picked with
# -displayfd) with openbox; xdotool presses "Begin Processing" and wmctrl closes the window. Every wait
# is bounded, a program that does not end is killed, and whatever this script started goes with it.
#
# Nothing here knows how long a run lasts or how quickly the tools answer: a run that was over before
# it could be seen, or before the close came, proves nothing either way, and the cycle is tried again
# with twice the presses. Only a program that never shows a worker, up to max_presses, fails.
#
# Usage: close-during-run.sh <zenthoral binary> [cycles]
set -u

app=$1
cycles=${2:-50}
close_bound_ms=1000        # counted from the moment the close has been sent, not from starting wmctrl
exit_wait_ms=10000          # a program still running this long after the close has hung
max_presses=4096            # on any machine a run of this many presses outlasts the tools
worker_wait_ms=5000         # how long a press's workers are looked for; a run seen later is no worse
button_x=$((272 + 97 / 2))  # StartButton's centre, in the client area
button_y=$((16 + 25 / 2))

for tool in Xvfb openbox xdotool wmctrl setpriv; do
    command -v "$tool" >/dev/null || { echo "FAIL  $tool is missing (tools/install-deps installs it)"; exit 1; }
done
[[ -x $app ]] || { echo "FAIL  no program at $app"; exit 1; }

# Everything started here gets SIGKILL when this script ends, even when it is killed itself.
orphan_proof=(setpriv --pdeathsig KILL)

work=$(mktemp -d)
xvfb_pid= openbox_pid= pid= # pid: the program of the current cycle, until it is reaped
cleanup() {
    local p
    for p in $pid $openbox_pid $xvfb_pid; do
        kill -KILL "$p" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
reap() { # kills the current program if need be, and collects it
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

now_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((t / 1000))
}

# Waits up to $1 ms for the command after it to succeed.
wait_for() {
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@"; do
        (($(now_ms) < deadline)) || return 1
        sleep 0.01
    done
}

ended() { # pid: gone, or a zombie waiting to be reaped
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    stat=${stat##*) }
    [[ ${stat:0:1} == Z ]]
}

# Worker threads of the program: its threads that carry its own name, the main thread aside (the
# toolkit names its threads, the workers are unnamed).
workers() {
    local pid=$1 own task name count=0
    read -r own 2>/dev/null <"/proc/$pid/comm" || { echo 0; return; }
    for task in /proc/"$pid"/task/*; do
        [[ ${task##*/} == "$pid" ]] && continue
        read -r name 2>/dev/null <"$task/comm" && [[ $name == "$own" ]] && count=$((count + 1))
    done
    echo "$count"
}
workers_running() { (($(workers "$1") > 0)); }
# All threads of the program, in one read: counting thousands of workers one by one would take the
# processor from the program it measures, on a slow machine most of it.
threads() {
    local key value
    while read -r key value; do
        [[ $key == Threads: ]] && { echo "$value"; return; }
    done 2>/dev/null <"/proc/$1/status"
    echo 0
}

# The X server and its window manager.
"${orphan_proof[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_reported() { [[ $(<"$work/display") == *[0-9] ]] && [[ $(wc -l <"$work/display") -ge 1 ]]; }
if ! wait_for 30000 display_reported; then
    echo "FAIL  Xvfb reported no display"; cat "$work/xvfb.log"; exit 1
fi
mkdir -m 700 "$work/runtime" "$work/home"
# Nothing of the caller's desktop or of the offscreen test set-up reaches the program.
while read -r name; do unset "$name"; done < <(compgen -e | grep -E '^(QT_|XDG_|DBUS_|WAYLAND_|SESSION_MANAGER|XAUTHORITY)')
export DISPLAY=":$(<"$work/display")" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/config" \
    XDG_CACHE_HOME="$work/home/cache" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-bus"
"${orphan_proof[@]}" openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
if ! wait_for 10000 wmctrl -m >/dev/null 2>&1; then
    echo "FAIL  openbox did not manage $DISPLAY"; cat "$work/openbox.log"; exit 1
fi
echo "      X server on $DISPLAY, $cycles cycles"

failures=0
fail() { # cycle message
    failures=$((failures + 1))
    echo "FAIL  cycle $1: $2"
    [[ -f $work/app-$1.log ]] && sed 's/^/      | /' "$work/app-$1.log" | tail -20
}

presses=1 # doubled whenever a run ended before it was seen or before the close came
cycle=1
longer() { # why: the run of this many presses was too short for the cycle
    presses=$((presses * 2))
    if ((presses > max_presses)); then
        fail "$cycle" "$1, up to $max_presses presses"
        return 1
    fi
    echo "      cycle $cycle: $1; again with $presses presses"
}
find_window() {
    ended "$pid" && return 0
    local ids
    ids=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)
    [[ -n $ids && $(wc -w <<<"$ids") -eq 1 ]] && window=$ids
}
active() {
    [[ $(xdotool getactivewindow 2>/dev/null) == "$window" ]] && return 0
    xdotool windowactivate "$window" >/dev/null 2>&1
    return 1
}
launch() { # cycle: starts the program, sets pid and window, and waits until the window is active
    "${orphan_proof[@]}" "$app" >"$work/app-$1.log" 2>&1 &
    pid=$!
    window=
    if ! wait_for 60000 find_window || [[ -z $window ]]; then
        fail "$1" "no window shown (program $(ended "$pid" && echo ended || echo still running))"
        reap
        return 1
    fi
    if ! wait_for 10000 active; then
        fail "$1" "the window did not become active"
        reap
        return 1
    fi
}
await_end() { # cycle how-it-was-asked workers-running: the program ends with 0 within the bound
    local sent took rc
    sent=$(now_ms)
    wait_for "$exit_wait_ms" ended "$pid"
    took=$(($(now_ms) - sent))
    if ! ended "$pid"; then
        fail "$1" "still running ${exit_wait_ms} ms after the $2: hung, killed"
        reap
        return 1
    fi
    wait "$pid"
    rc=$?
    pid=
    if ((rc != 0)); then
        fail "$1" "exit code $rc ($(((rc > 128)) && kill -l $((rc - 128)))), $3 workers running at the $2"
    elif ((took > close_bound_ms)); then
        fail "$1" "ended ${took} ms after the $2, $3 workers running at the $2"
    else
        echo "PASS  cycle $1: exit code 0, ${took} ms after the $2, $3 workers running"
    fi
}

while ((cycle <= cycles)); do
    launch "$cycle" || { cycle=$((cycle + 1)); continue; }

    # A click, then Space on the focused button for each further press: clicks that quick would merge.
    xdotool mousemove --window "$window" "$button_x" "$button_y" click 1
    if ((presses > 1)); then
        keys=()
        for ((k = 1; k < presses; k++)); do keys+=(space); done
        xdotool key --delay 2 "${keys[@]}"
    fi
    if ! wait_for "$worker_wait_ms" workers_running "$pid"; then
        # Over before the tools could look (one xdotool call can outlast a run), or the presses did
        # not start one: more presses tell the two apart.
        reap
        longer "no worker was seen after the press" || break
        continue
    fi

    running=$(workers "$pid")
    if ((running == 0)); then
        # The run was over before the close could come: this cycle proves nothing; run it again, longer.
        reap
        longer "the run ended before the close" || break
        continue
    fi
    wmctrl -i -c "$window"
    await_end "$cycle" close "$running"
    cycle=$((cycle + 1))
done

# A burst of quick clicks, as an impatient person makes, then the end: neither the close nor SIGTERM
# may wait behind the presses the program has still to take, or behind the thousands of workers.
burst_clicks=1000
burst_take_ms=60000
for ending in close SIGTERM; do
    launch "burst-$ending" || continue
    xdotool mousemove --window "$window" "$button_x" "$button_y" click --repeat "$burst_clicks" --delay 1 1
    # The end comes once the program has taken most of the clicks and has thousands of workers. A window
    # that keeps answering takes them in a second or two; one starved by its workers never gets there.
    many_workers() {
        (($(threads "$pid") >= 2 * burst_clicks)) || ended "$pid" && return 0
        sleep 0.2 # and look again
        return 1
    }
    if ! wait_for "$burst_take_ms" many_workers; then
        # A machine this slow cannot take a thousand clicks in the time: the burst proves nothing here.
        # (That the window keeps answering behind a burst is tst_burst's to show, on any machine.)
        echo "SKIP  cycle burst-$ending: $(threads "$pid") threads ${burst_take_ms} ms after $burst_clicks clicks; too slow a machine for a burst"
        reap
        continue
    fi
    running=$(threads "$pid")
    if [[ $ending == close ]]; then
        wmctrl -i -c "$window"
    else
        kill -TERM "$pid"
    fi
    await_end "burst-$ending" "$ending after $burst_clicks clicks" "$running"
done

if ((failures > 0)); then
    echo "FAIL  $failures of $cycles cycles and the two bursts"
    exit 1
fi
echo "PASS  all $cycles cycles and the two bursts"
