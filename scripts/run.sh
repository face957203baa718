#!/bin/sh
# Installs what is needed, builds, starts the OP box simulator published as COM1
# and then the tool. Closing the tool stops the simulator.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BIN=build/bin

# The simulator reads control commands on stdin and stops at end of input; an
# open pipe keeps it running until the tool ends.
mkdir -p "$HOME/.config/wegrix"
# The simulator's log shows its state, so it stays in the user's own folder, 0600.
log="$HOME/.config/wegrix/opbox-sim.log"
(umask 077 && : >"$log")
chmod 600 "$log"
ctl="$(mktemp -u /tmp/opbox-ctl.XXXXXX)"
mkfifo "$ctl"
"$BIN/opbox-sim" --tcp 127.0.0.1:0 --alias COM1 --state "$HOME/.config/wegrix/opbox-state.json" \
    <"$ctl" >>"$log" 2>&1 &
sim=$!
exec 3>"$ctl"
rm -f "$ctl"
trap 'exec 3>&-; kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT INT TERM
echo "opbox-sim running as COM1 (log: $log); type control commands with:"
echo "  echo 'load 1500' > /proc/$sim/fd/0"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting the tool off-screen (press Ctrl+C to stop)." >&2
    export QT_QPA_PLATFORM=offscreen
fi
"$BIN/KQ3"
