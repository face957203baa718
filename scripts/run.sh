#!/bin/sh
# Installs what is needed, builds, starts the OP box simulator published as COM1
# and then the tool. Closing the tool stops the simulator.
#
# Started from a terminal, the terminal is the simulator's console while the
# tool runs: type control commands there (load 1500, temperature 35, help) and
# read the replies; quit ends the simulator and the tool. With its input not a
# terminal (from a script) the run asks nothing and ends when the tool does.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BIN=build/bin

mkdir -p "$HOME/.config/wegrix"
# The simulator's log shows its state, so it stays in the user's own folder, 0600.
log="$HOME/.config/wegrix/opbox-sim.log"
(umask 077 && : >"$log")
chmod 600 "$log"

# The simulator reads control commands on stdin and stops at end of input; an
# open pipe keeps it running until the tool ends. Its replies (stdout) go to
# the log, and to the console when there is one; its messages (stderr) to the
# log only.
fifos="$(mktemp -d /tmp/opbox-run.XXXXXX)"
mkfifo "$fifos/ctl" "$fifos/out"
if [ -t 0 ] && [ -t 1 ]; then
    tee -a "$log" <"$fifos/out" &
else
    cat >>"$log" <"$fifos/out" &
fi
"$BIN/opbox-sim" --tcp 127.0.0.1:0 --alias COM1 --state "$HOME/.config/wegrix/opbox-state.json" \
    <"$fifos/ctl" >"$fifos/out" 2>>"$log" &
sim=$!
exec 3>"$fifos/ctl"
rm -rf "$fifos"
console=
tool=
stop() {
    [ -z "$console" ] || kill "$console" 2>/dev/null || true
    [ -z "$tool" ] || kill "$tool" 2>/dev/null || true
    exec 3>&-
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting the tool off-screen (press Ctrl+C to stop)." >&2
    export QT_QPA_PLATFORM=offscreen
fi

if ! [ -t 0 ] || ! [ -t 1 ]; then
    echo "opbox-sim running as COM1 (log: $log); control commands go to its input:"
    echo "  echo 'load 1500' > /proc/$sim/fd/0"
    "$BIN/KQ3"
    exit 0
fi

echo "opbox-sim runs as COM1; this terminal is its console (help lists the commands," \
    "quit ends it and the tool; log: $log)."
"$BIN/KQ3" </dev/null 3>&- &
tool=$!
# The console reads the terminal (given explicitly: a background command would
# otherwise read nothing) and ends with quit or end of input, and the tool with it.
exec 4<&0
(
    while IFS= read -r line <&4; do
        printf '%s\n' "$line" >&3
        [ "$line" != quit ] || break
    done
    kill "$tool" 2>/dev/null || true
) &
console=$!
wait "$tool" 2>/dev/null || true
tool=
