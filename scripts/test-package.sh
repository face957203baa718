#!/bin/sh
# The Debian package as a user meets it: builds it (scripts/package.sh),
# installs it on this machine, checks the installed programs, upgrades it, and
# removes it again with the test user it makes, however the test ends.
#
# It changes the machine while it runs, so it runs only as root on a machine
# that has no kq3 package installed (the CI machine); elsewhere it says why it
# does nothing.
set -eu
cd "$(dirname "$0")/.."
source_dir="$(pwd)"

if [ "$(id -u)" -ne 0 ]; then
    echo "test-package.sh: skipped: installing the package needs root (run it on a throw-away machine)"
    exit 0
fi
if dpkg-query -W -f='${Status}' kq3 2>/dev/null | grep -q "ok installed"; then
    echo "test-package.sh: skipped: a kq3 package is installed here already; it is left alone"
    exit 0
fi

user=kq3-package-test
marker="KQ3 package test"
work="$(mktemp -d /tmp/kq3-package-test.XXXXXX)"
chmod 755 "$work"
# Background processes to stop, one pid a line (a file, since the simulators
# start inside command substitutions).
pids="$work/pids"
: >"$pids"
# The test user, if this test made it (a crashed run may have left it).
remove_test_user() {
    if getent passwd "$user" | cut -d: -f5 | grep -qx "$marker"; then
        for pid in $(pgrep -u "$user" || true); do
            kill "$pid" 2>/dev/null || true
        done
        userdel "$user" 2>/dev/null || true
    fi
}
cleanup() {
    for pid in $(cat "$pids" 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
    remove_test_user
    dpkg --purge kq3 >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
check() {
    what="$1"
    shift
    if "$@" >"$work/out" 2>&1; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        sed 's/^/     /' "$work/out"
        failures=$((failures + 1))
    fi
}

# Starts the installed opbox-sim with ARGS; its first line ("listening H:P"
# or "pty LINK") lands in $work/sim-$1.out. Stopped by cleanup.
start_sim() {
    name="$1"
    shift
    mkfifo "$work/sim-$name.in"
    /usr/bin/opbox-sim "$@" <"$work/sim-$name.in" >"$work/sim-$name.out" 2>&1 &
    echo $! >>"$pids"
    # The simulator runs until its input ends; keep it open.
    sleep 3600 >"$work/sim-$name.in" &
    echo $! >>"$pids"
    tries=0
    until [ -s "$work/sim-$name.out" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { echo "opbox-sim $name did not start"; cat "$work/sim-$name.out"; exit 1; }
        sleep 0.1
    done
    head -n 1 "$work/sim-$name.out" | cut -d' ' -f2
}

echo "== building the package"
deb="$(KQ3_DEBIAN_RELEASE=1 ./scripts/package.sh | tail -n 1)"
echo "$deb"

echo "== installing it"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$source_dir/$deb" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }

cd "$work" # nothing of the source tree beside the programs
depends="$(dpkg-query -W -f='${Depends}' kq3)"
echo "Depends: $depends"
check "dependencies derived from the binaries" sh -c \
    "echo '$depends' | grep -q libqt6widgets6 && echo '$depends' | grep -q libsodium"
check "kq3-cli --version" sh -c '/usr/bin/kq3-cli --version | grep -qx "kq3-cli [0-9.]*"'
check "opbox-sim --version" sh -c '/usr/bin/opbox-sim --version | grep -qx "opbox-sim [0-9.]*"'
for page in KQ3 kq3-cli kq3-set-code opbox-sim opbox-conformance; do
    check "man $page" sh -c "man -w $page | grep -q '^/usr/share/man/man1/$page.1.gz\$' &&
        MANWIDTH=80 man -P cat $page 2>/dev/null | grep -q NAME"
done
check "kq3-cli's manual is its --help" sh -c 'man -P cat kq3-cli 2>/dev/null | grep -q -- "--password-file"'
check "menu entry" desktop-file-validate /usr/share/applications/com.qelvo.kq3.desktop
check "menu icon" test -s /usr/share/icons/hicolor/scalable/apps/com.qelvo.kq3.svg
check "AppStream metainfo" appstreamcli validate --no-net /usr/share/metainfo/com.qelvo.kq3.metainfo.xml
check "settings are a conffile" sh -c 'dpkg-query -W -f="\${Conffiles}" kq3 | grep -q /etc/kq3/KQ3.ini'
check "the tool from /usr/bin shows its window and goes idle" \
    env QT_QPA_PLATFORM=offscreen KQ3_QUIT_WHEN_IDLE=1 timeout 120 /usr/bin/KQ3

echo "== a program of one's own on the installed library"
sim="$(start_sim tcp --tcp 127.0.0.1:0)"
check "pkg-config wegrix" pkg-config --exists wegrix
check "a C program compiles against it" sh -c \
    "cc -Wall -Wextra -Werror -o probe '$source_dir/tests/packaging/wegrix_probe.c' \$(pkg-config --cflags --libs wegrix)"
check "and links the installed library" sh -c \
    "ldd ./probe | grep -Eq 'libwegrix\.so\.1 => /(usr/)?lib/[^ ]*/libwegrix\.so\.1 '"
check "and runs against opbox-sim" ./probe "$sim" /dev/kq3-no-such-port
check "kq3-cli reads the password from /etc/kq3/KQ3.ini" /usr/bin/kq3-cli --port "$sim" info

echo "== serial ports as a user meets them"
check "no such device, in words" sh -c \
    '! /usr/bin/kq3-cli --port /dev/ttyUSB-kq3-missing info 2>err; grep -q "no such device: /dev/ttyUSB-kq3-missing" err'
pty_link="$(start_sim pty --pty "$work/ttyOP0")"
pty="$(readlink "$pty_link")"
chgrp dialout "$pty"
chmod 660 "$pty"
remove_test_user
useradd --no-create-home --shell /bin/sh --comment "$marker" "$user"
check "a user outside dialout is told to join it" sh -c \
    "! runuser -u $user -- /usr/bin/kq3-cli --port $pty info 2>err;
     grep -F 'permission denied: $pty belongs to the group dialout, and user $user is not in it; join it with \`sudo usermod -aG dialout \$USER\`' err"
# With the device open to the user, a second program finds it busy.
chmod 666 "$pty"
runuser -u "$user" -- /usr/bin/kq3-cli --port "$pty" weight --watch >holder.out 2>&1 &
echo $! >>"$pids"
tries=0
until [ -s holder.out ] || [ "$tries" -ge 100 ]; do # its first reading: the port is open
    tries=$((tries + 1))
    sleep 0.1
done
check "a port another program holds is busy" sh -c \
    "! runuser -u $user -- /usr/bin/kq3-cli --port $pty info 2>err; grep -q 'busy: another program holds $pty (kq3-cli, pid' err"
remove_test_user

echo "== the workshop's codes survive an upgrade"
printf 'PKGTEST7\nPKGTEST7\n' | /usr/bin/kq3-set-code factory >/dev/null 2>&1
set_line="$(grep '^Factory=' /etc/kq3/KQ3.ini)"
check "kq3-set-code wrote the file the tool reads" sh -c \
    "! grep -qF '$set_line' '$source_dir/app/KQ3.ini'"
cd "$source_dir"
deb2="$(KQ3_DEBIAN_RELEASE=2 ./scripts/package.sh 2>/dev/null | tail -n 1)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
    "$source_dir/$deb2" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
cd "$work"
check "upgraded" sh -c 'dpkg-query -W -f="\${Version}" kq3 | grep -q -- "-2$"'
check "the code set before is still there" grep -qxF "$set_line" /etc/kq3/KQ3.ini

echo "== removing it"
dpkg --purge kq3 >/dev/null
check "removed with its settings" sh -c '! test -e /usr/bin/KQ3 && ! test -e /etc/kq3/KQ3.ini'

if [ "$failures" -ne 0 ]; then
    echo "test-package.sh: $failures check(s) failed"
    exit 1
fi
echo "test-package.sh: all checks passed"
