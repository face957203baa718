#!/bin/bash
# Runs opbox-conformance against a fresh opbox-sim on loopback TCP, with a
# fault armed through the simulator's control channel, and checks the verdict.
#
#   run_against_sim.sh SIM TOOL EXPECT [--during] [--] [FAULT COMMAND...] [-- TOOL ARGS...]
#
# EXPECT is "pass" (exit 0, every MUST holds) or the id of the rule that must
# be named as failed (exit 1). The control commands are sent before the tool
# connects, or with --during once it has connected and begun its checks.
set -u
sim=$1 tool=$2 expect=$3
shift 3
during=0
if [ "${1:-}" = --during ]; then during=1; shift; fi
controls=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do controls+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
toolArgs=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

coproc SIMPROC { exec "$sim" --tcp 127.0.0.1:0; }
simPid=$SIMPROC_PID
stopSim() {
    echo quit >&"${SIMPROC[1]}" 2>/dev/null
    wait "$simPid" 2>/dev/null
}
read -r -t 10 -u "${SIMPROC[0]}" ready || { echo "no ready line from opbox-sim"; exit 2; }
address=${ready#listening }

control() {
    echo "$1" >&"${SIMPROC[1]}"
    read -r -t 10 -u "${SIMPROC[0]}" reply
    echo "opbox-sim: $1 -> ${reply:0:80}"
}

if [ $during = 0 ]; then
    for c in "${controls[@]}"; do control "$c"; done
fi
"$tool" "$address" --junit "$work/verdicts.xml" "${toolArgs[@]}" >"$work/report.txt" 2>"$work/log.txt" &
toolPid=$!
if [ $during = 1 ]; then
    # Once the tool is attached and a second into its checks.
    for _ in $(seq 200); do
        echo state >&"${SIMPROC[1]}"
        read -r -t 10 -u "${SIMPROC[0]}" reply
        case $reply in *'"attached":true'*) break ;; esac
        sleep 0.05
    done
    sleep 1
    for c in "${controls[@]}"; do control "$c"; done
fi
wait "$toolPid"
rc=$?
stopSim
cat "$work/report.txt"

if ! grep -q "<testsuites" "$work/verdicts.xml"; then
    echo "no JUnit XML written"
    exit 1
fi
if [ "$expect" = pass ]; then
    [ $rc = 0 ] || { echo "expected every MUST to hold, exit code $rc"; exit 1; }
    exit 0
fi
[ $rc = 1 ] || { echo "expected exit code 1 for a failed MUST, got $rc"; exit 1; }
grep -q "^FAIL *MUST *$expect:" "$work/report.txt" || { echo "expected rule $expect to fail"; exit 1; }
grep -q "<testcase classname=\"[^\"]*\" name=\"$expect\">" "$work/verdicts.xml" || exit 1
exit 0
