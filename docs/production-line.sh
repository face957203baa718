#!/bin/sh
# A whole calibration of an OP box from the command line, as a production
# line runs it for every box: clear, capacity and precision, zero, full
# weight, linearity, gravity for the usage city, seal read, lock check.
#
#   PORT=COM3 USAGE_CITY=北京 docs/production-line.sh
#
# Settings (environment):
#   KQ3_CLI      the command line tool             (default: kq3-cli beside this
#                                                   repository's build, else on PATH)
#   PORT         the box's port                    (default: COM1)
#   CAPACITY_G   capacity in grams                 (default: 30000)
#   PRECISION    precision class row 0..9          (default: 5)
#   FACTORY_CITY the city the line stands in       (default: 厦门)
#   USAGE_CITY   the city the scale will weigh in  (default: FACTORY_CITY)
#   PLACE_LOAD   a command run with the grams to put on the platform (0 = empty
#                it); without it the operator is asked on the terminal.
#   PASSWORD_FILE  settings file with the device password (default: the tool's)
#
# Each step stops the script with the tool's exit status when it fails; the
# tool closes the factory bracket on every path, so a stopped line leaves the
# box locked and out of factory mode.
set -eu

here=$(dirname "$0")
if [ -z "${KQ3_CLI:-}" ]; then
    if [ -x "$here/../build/bin/kq3-cli" ]; then
        KQ3_CLI="$here/../build/bin/kq3-cli"
    else
        KQ3_CLI=kq3-cli
    fi
fi
PORT=${PORT:-COM1}
CAPACITY_G=${CAPACITY_G:-30000}
PRECISION=${PRECISION:-5}
FACTORY_CITY=${FACTORY_CITY:-厦门}
USAGE_CITY=${USAGE_CITY:-$FACTORY_CITY}

cli() {
    if [ -n "${PASSWORD_FILE:-}" ]; then
        "$KQ3_CLI" --port "$PORT" --password-file "$PASSWORD_FILE" "$@"
    else
        "$KQ3_CLI" --port "$PORT" "$@"
    fi
}

step() { echo "== $*"; }

place_load() {
    if [ -n "${PLACE_LOAD:-}" ]; then
        $PLACE_LOAD "$1"
    elif [ "$1" = 0 ]; then
        printf 'Empty the platform, then press Enter. ' >/dev/tty
        read -r _ </dev/tty
    else
        printf 'Put %s g on the platform, then press Enter. ' "$1" >/dev/tty
        read -r _ </dev/tty
    fi
    # Learning takes a settled reading only: wait until the box says stable.
    tries=0
    until cli --json weight | grep -q '"stable":true'; do
        tries=$((tries + 1))
        if [ "$tries" -ge 100 ]; then
            echo "the reading does not settle" >&2
            exit 4
        fi
        sleep 0.2
    done
}

step "clear the parameters"
place_load 0
cli --factory clear-parameters

step "capacity $CAPACITY_G g, precision class $PRECISION"
cli --factory set capacity "$CAPACITY_G"
cli --factory set precision "$PRECISION"

# Cleared, the box corrects for no gravity difference, so it learns the
# loads as they weigh here; the gravity step then moves it to the usage city.
step "zero"
place_load 0
cli --factory learn zero

step "full weight"
place_load "$CAPACITY_G"
cli --factory learn full

step "linearity"
place_load $((CAPACITY_G / 2))
cli --factory learn linearity

step "gravity: calibrated in $FACTORY_CITY, used in $USAGE_CITY"
place_load 0
if [ "$FACTORY_CITY" = "$USAGE_CITY" ]; then
    cli --factory calibrate --same-city --cal-city "$FACTORY_CITY" --use-city "$USAGE_CITY"
else
    cli --factory calibrate --cal-city "$FACTORY_CITY" --use-city "$USAGE_CITY"
fi

step "seal records"
cli seals

step "lock"
if ! cli --json info | grep -q '"locked":true'; then
    echo "the box is not locked" >&2
    exit 5
fi
echo "box calibrated"
