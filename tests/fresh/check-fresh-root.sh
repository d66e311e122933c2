#!/usr/bin/env bash
# Proves tools/install-deps' two lists on a fresh Debian 12: a minimal root made with debootstrap, with make alone
# installed first, as a new user's machine. There the program's list is installed, the program packaged, run
# without a window and started with no display (make run's message); then the tests' list, and the tests are
# built and a part of the suite run that needs each group of that list. Before each group's check the commands
# and files it uses are looked for in the root, so a package a list leaves out is named. After each list:
# packages, disk, time, and the services enabled, which must be none.
#
# Between runs on one machine the debootstrap tarball and apt's downloads are kept in ZENTHORAL_FRESH_CACHE
# (default /var/cache/zenthoral-test); the root itself is made anew under /var/tmp and removed after.
# Needs root and Debian's archive, at the address this machine's apt sources name; skipped (77) otherwise.
# ZENTHORAL_FRESH_LEAVE_OUT=PACKAGE removes a package from the lists of the root's copy, to see it named.
# Usage: check-fresh-root.sh SOURCE_DIR [--measure]   (--measure: the lists' figures only, no build or checks)
set -euo pipefail
source_dir=$(realpath "$1")
measure_only=${2:-}
skip=77
cache=${ZENTHORAL_FRESH_CACHE:-/var/cache/zenthoral-test}
suite=bookworm

[ "$(id -u)" -eq 0 ] || { echo "SKIP: debootstrap and chroot need root"; exit $skip; }
command -v debootstrap >/dev/null || { echo "SKIP: debootstrap is not installed (apt-get install debootstrap)"; exit $skip; }

# The archive this machine installs bookworm from, as its apt sources name it (one-line or deb822 form).
sources() { cat "$@" 2>/dev/null || true; }
mirror=$(sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
  | awk -v s=$suite '$1 == "deb" { sub(/ \[[^]]*\]/, ""); if ($3 == s) { print $2; exit } }')
if [ -z "$mirror" ]; then
  mirror=$(sources /etc/apt/sources.list.d/*.sources | awk -v s=$suite '
    /^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) found = uri }
    /^$/ { if (found) { print found; exit } uri = "" } END { if (found) print found }' | head -n 1)
fi
[ -n "$mirror" ] || { echo "SKIP: no apt source of this machine names $suite"; exit $skip; }

mkdir -p "$cache/archives/partial"
tarball=$cache/$suite-minbase.tgz
work=$(mktemp -d /var/tmp/zenthoral-fresh.XXXXXX)
root=$work/root
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
# ctest's timeout and a ^C end the run through the EXIT trap too, so the root is never left mounted.
trap 'exit 1' INT TERM HUP
started=$SECONDS
elapsed() { echo "$((SECONDS - started)) s"; }

if [ ! -s "$tarball" ]; then
  echo "== making the $suite minbase tarball from $mirror (kept in $cache)"
  if ! debootstrap --variant=minbase --make-tarball="$tarball.new" $suite "$work/make-tarball" "$mirror" \
    >"$work/debootstrap.log" 2>&1; then
    tail -n 5 "$work/debootstrap.log"
    rm -f "$tarball.new"
    echo "SKIP: debootstrap could not fetch $suite from $mirror"
    exit $skip
  fi
  mv "$tarball.new" "$tarball"
  rm -rf "$work/make-tarball"
fi
echo "== a fresh $suite root in $root ($(elapsed))"
debootstrap --variant=minbase --unpack-tarball="$tarball" $suite "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
  || { tail -n 20 "$work/debootstrap.log"; echo "FAIL: debootstrap could not make the root"; exit 1; }

bind() { # SOURCE TARGET-IN-ROOT [mount options...]
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2"
  mounts+=("$root$2")
}
mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount -t sysfs sysfs "$root/sys" && mounts+=("$root/sys")
bind /dev /dev
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounts+=("$root/dev/pts")
mount -t tmpfs tmpfs "$root/dev/shm" && mounts+=("$root/dev/shm")
mount -t tmpfs tmpfs "$root/run" && mounts+=("$root/run")
bind "$cache/archives" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# A package's maintainer script may not start a daemon here: it would run on this machine. Enabling one is
# still recorded under /etc/systemd/system, which is what is looked at after each list.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# apt keeps what it fetched, so that the next run finds it in the cache.
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/90zenthoral-keep"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb "$@"; }
in_src() { in_root bash -c "cd /src && $1"; }

in_root apt-get update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends make >/dev/null
# The source tree as committed or changed, without build folders: from a clone or an archive alike.
"$source_dir/tests/fresh/copy-source.sh" "$source_dir" "$root/src"
if [ -n "${ZENTHORAL_FRESH_LEAVE_OUT:-}" ]; then
  sed -i -E "s/(^|[[:space:]])${ZENTHORAL_FRESH_LEAVE_OUT}([[:space:]]|\$)/\\1\\2/" "$root/src/tools/install-deps"
fi

wants_before=$(ls "$root"/etc/systemd/system/*.wants/ 2>/dev/null | sort)
packages_in_root() { in_root dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed'; }
disk_in_root() { du -sxk --exclude="$root/src" --exclude="$root/var/cache/apt/archives" "$root" | cut -f1; }
base_packages=$(packages_in_root)
base_kb=$(disk_in_root)
echo "figures: the fresh root with make: $base_packages packages, $((base_kb / 1024)) MiB"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# install LABEL ARGS...: install-deps as the user runs it, then the root's figures and enabled services.
install() {
  local label=$1 start=$SECONDS
  shift
  echo "== tools/install-deps $* ($(elapsed))"
  in_src "tools/install-deps $*" >"$work/install-$label.log" 2>&1 \
    || { tail -n 20 "$work/install-$label.log"; fail "tools/install-deps $* failed"; return; }
  local packages kb wants added
  packages=$(packages_in_root)
  kb=$(disk_in_root)
  wants=$(ls "$root"/etc/systemd/system/*.wants/ 2>/dev/null | sort)
  echo "figures: after $label's list: $packages packages ($((packages - base_packages)) more than the fresh root)," \
    "$((kb / 1024)) MiB ($(((kb - base_kb) / 1024)) MiB more), installed in $((SECONDS - start)) s"
  added=$(comm -13 <(echo "$wants_before") <(echo "$wants") | grep -v ':$' | grep . | tr '\n' ' ' || true)
  echo "enabled by the lists so far: ${added:-nothing}"
  [ -z "$added" ] || fail "$label's list left services enabled: $added"
}

# needs CHECK PATH=PACKAGE...: the files a check uses; those missing are named with the package that has them.
needs() {
  local check=$1 missing=()
  shift
  for pair in "$@"; do
    compgen -G "$root${pair%%=*}" >/dev/null || missing+=("${pair#*=} (${pair%%=*})")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  fail "$check: the lists leave out ${missing[*]}"
  return 1
}

# check NAME COMMAND: a part of the suite in the root; its log is shown when it fails.
check() {
  local name=$1 start=$SECONDS
  echo "-- $name ($(elapsed))"
  if in_src "$2" >"$work/$name.log" 2>&1; then
    # A test that skips proves nothing of the packages it would have used.
    if grep -Eq '\*\*\*Skipped|[0-9]+ skipped' "$work/$name.log"; then
      grep -E 'Skipped|skipped|SKIP' "$work/$name.log" | tail -n 5
      fail "$name was skipped"
    else
      echo "   passed in $((SECONDS - start)) s"
    fi
  else
    tail -n 30 "$work/$name.log"
    fail "$name failed"
  fi
}

install program
if [ -z "$measure_only" ]; then
  needs "make package" /usr/bin/cmake=cmake /usr/bin/ninja=ninja-build /usr/bin/g++=g++ /usr/bin/file=file \
    /usr/bin/dpkg-shlibdeps=dpkg-dev /usr/lib/*/cmake/Qt6Charts=qt6-charts-dev /usr/lib/*/cmake/Qt6Svg=qt6-svg-dev \
    '/usr/lib/*/qt6/plugins/platforms/libqxcb.so=qt6-qpa-plugins' \
    /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf=fonts-liberation \
    && check program-package "make package -j \$(nproc) && ls build/zenthoral_*.deb"
  check program-bench "QT_QPA_PLATFORM=offscreen build/cli/zenthoral-bench --repeats=1 --sections=press --quiet"
  # make run with no display: the program's message and exit code 1, as the README says.
  check program-run-no-display "! make run >run.log 2>&1 && grep -q 'could not connect to display' run.log"
fi

install tests --tests
if [ -z "$measure_only" ]; then
  needs "the tests' build" /usr/include/X11/SM/SMlib.h=libsm-dev \
    /usr/include/X11/Xlib.h=libx11-dev /usr/bin/python3=python3 \
    && check tests-build "cmake -S . -B build -G Ninja -DZENTHORAL_TESTS=ON >/dev/null && cmake --build build -j \$(nproc)"
  check tests-widgets "ctest --test-dir build -R '^tst_mainwindow\$' --output-on-failure"
  needs "the packaging checks" /usr/bin/lintian=lintian /usr/bin/desktop-file-validate=desktop-file-utils \
    /usr/bin/appstreamcli=appstream /usr/bin/convert=imagemagick \
    && check tests-packaging "ctest --test-dir build -R '^packaging_(deb|icons|install_tree)\$' --output-on-failure"
  needs "the end-to-end tests" /usr/bin/Xvfb=xvfb /usr/bin/openbox=openbox /usr/bin/xdotool=xdotool \
    /usr/bin/wmctrl=wmctrl /usr/bin/xprop=x11-utils /usr/bin/mutter=mutter /usr/bin/Xwayland=xwayland \
    /usr/bin/dbus-daemon=dbus-daemon /usr/lib/python3/dist-packages/pytest=python3-pytest \
    && for desktop in openbox mutter; do
      check "tests-e2e-$desktop" "/usr/bin/python3 -m pytest -p no:cacheprovider -q tests/e2e/test_window.py \
        -rs -k 'title or icon or shows_the_sum' --desktop=$desktop --app=/src/build/app/zenthoral --out-dir=/src/build/e2e-fresh-$desktop"
    done
  needs "the report pages' check" /usr/bin/chromium=chromium /usr/bin/chromedriver=chromium-driver \
    /usr/lib/python3/dist-packages/selenium=python3-selenium /usr/bin/jq=jq \
    && check tests-pages "ctest --test-dir build -R '^bench_pages\$' --output-on-failure"
  # The commands the other tests call, each looked for, so that a package the list leaves out is named
  # here rather than as a test that skips or fails on a new machine.
  needs "the commands the tests call" /usr/bin/tmux=tmux /usr/bin/localedef=libc-bin \
    '/usr/share/i18n/locales/de_DE=locales' /usr/share/benchmark/compare.py=libbenchmark-tools \
    /usr/lib/python3/dist-packages/scipy=python3-scipy /usr/bin/xsm=x11-session-utils \
    /usr/bin/iceauth=x11-xserver-utils /usr/bin/xclip=xclip /usr/bin/xwininfo=x11-utils /usr/bin/weston=weston \
    /usr/bin/import=imagemagick /usr/bin/identify=imagemagick /usr/bin/readelf=binutils /usr/bin/taskset=util-linux \
    /usr/bin/prlimit=util-linux /usr/bin/setpriv=util-linux /usr/bin/flock=util-linux /usr/bin/script=bsdutils \
    /usr/bin/stdbuf=coreutils /usr/bin/timeout=coreutils /usr/bin/gzip=gzip /usr/bin/sftp=openssh-client || true
  # This test itself, as make test runs it on a machine with the lists installed: debootstrap and git, and
  # its copy of the source from an archive (the root's /src has no .git) and from a clone (made of it here),
  # which must give the same tree.
  needs "the fresh-root test" /usr/sbin/debootstrap=debootstrap /usr/bin/git=git /usr/bin/mount=mount \
    /usr/sbin/chroot=coreutils \
    && check tests-fresh-root-copy "rm -rf /tmp/copy && tests/fresh/copy-source.sh /src /tmp/copy/archive \
      && test -f /tmp/copy/archive/CMakeLists.txt && ! test -e /tmp/copy/archive/build \
      && tests/fresh/copy-source.sh /src /tmp/copy/clone && git -C /tmp/copy/clone init -q \
      && git -C /tmp/copy/clone add -A && tests/fresh/copy-source.sh /tmp/copy/clone /tmp/copy/from-clone \
      && diff -r /tmp/copy/archive /tmp/copy/from-clone"
  needs "the fleet test" /usr/bin/ansible-playbook=ansible-core /usr/bin/ssh=openssh-client \
    /var/cache/zenthoral-test/openssh-server/usr/sbin/sshd=openssh-server \
    && check tests-fleet "ansible-playbook --syntax-check packaging/fleet/zenthoral-fleet.yml \
      && mkdir -p /run/sshd && ssh-keygen -q -t ed25519 -N '' -f /tmp/host_key \
      && /var/cache/zenthoral-test/openssh-server/usr/sbin/sshd -t -f /dev/null -o HostKey=/tmp/host_key"
fi

echo "== done in $(elapsed)"
[ "$failures" -eq 0 ] || exit 1
echo "fresh root ok"
