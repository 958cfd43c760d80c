#!/usr/bin/env bash
# vistrel-cli's longer commands outlive a recorder that goes away: with the
# recorder stopped and started again on the same port, listen, snapshot and
# recordings say "Disconnect !" then "Connecting ..." on standard error, try
# again with growing pauses and finish their work; with the recorder gone for
# good they stop at their own time limit with the cause.
# usage: cli_reconnect.sh VISTREL_CLI VISTREL_RECORDER
set -u
export ALSOFT_DRIVERS=none  # no sound device: the samples are counted all the same
cli=$1
recorder=$2
work=$(mktemp -d)
recorder_pid=
cli_pid=
cleanup() {
    for pid in $cli_pid $recorder_pid; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
printf 'ad:pw9\n9:pw9\n' >"$work/accounts"

# start_recorder LISTEN [OPTIONS...]: sets recorder_pid and port.
start_recorder() {
    local listen=$1
    shift
    : >"$work/rec.out"
    "$recorder" --listen "$listen" --account-file "$work/accounts" --channels 4 "$@" \
        >"$work/rec.out" 2>>"$work/rec.err" &
    recorder_pid=$!
    for _ in $(seq 200); do
        grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
        sleep 0.05
    done
    port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
    [ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"
}
stop_recorder() {
    kill "$recorder_pid"
    wait "$recorder_pid" 2>/dev/null
    recorder_pid=
}
# wait_for_text FILE TEXT: at most 20 s.
wait_for_text() {
    for _ in $(seq 400); do
        grep -qF -- "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "no \"$2\" in $1: $(cat "$1")"
}
# The restart happens on the port the command was given; the pause before
# it lets at least one attempt fail.
restart_same_port() {
    local was=$port
    stop_recorder
    wait_for_text "$work/cli.err" "Disconnect !"
    sleep 1.5
    start_recorder "127.0.0.1:$was" "$@"
    [ "$port" = "$was" ] || fail "the recorder came back on port $port, not $was"
}
# In order: a loss, then an attempt.
check_order() {
    local d c
    d=$(grep -n -m1 -F "Disconnect !" "$work/cli.err" | cut -d: -f1)
    c=$(grep -n -F "Connecting ..." "$work/cli.err" | tail -1 | cut -d: -f1)
    [ -n "$d" ] && [ -n "$c" ] && [ "$d" -lt "$c" ] || fail "$1: messages out of order: $(cat "$work/cli.err")"
}

# through_restart NAME WAIT -- RESTART_ARGS... -- COMMAND...: runs
# `vistrel-cli COMMAND` against the recorder in the background, waits (WAIT
# seconds, or for the text WAIT on its standard error when WAIT is not a
# number), restarts the recorder on its port with RESTART_ARGS, and fails
# unless the command ends well after saying the loss and then a new attempt.
through_restart() {
    local name=$1 wait=$2 restart=()
    shift 3
    while [ "$1" != -- ]; do restart+=("$1"); shift; done
    shift
    VISTREL_PASSWORD=pw9 "$cli" "$@" >"$work/cli.out" 2>"$work/cli.err" &
    cli_pid=$!
    if [[ $wait =~ ^[0-9.]+$ ]]; then sleep "$wait"; else wait_for_text "$work/cli.err" "$wait"; fi
    restart_same_port "${restart[@]}"
    wait "$cli_pid"
    status=$?
    cli_pid=
    [ "$status" -eq 0 ] || fail "$name exited $status: $(cat "$work/cli.err")"
    check_order "$name"
}

# listen: the sound goes on after the recorder's restart until the end.
start_recorder 127.0.0.1:0
through_restart listen 2 -- -- listen "127.0.0.1:$port" --user ad --channel 1 --seconds 12 \
    --out "$work/sound.wav"
grep -q "samples written to" "$work/cli.out" || fail "listen printed: $(cat "$work/cli.out")"

# snapshot: a recorder without pictures goes away; back with pictures, the
# view is asked for again and the picture written.
stop_recorder
start_recorder 127.0.0.1:0 --no-video
through_restart snapshot 2 -- -- snapshot "127.0.0.1:$port" --user ad --channel 2 \
    --out "$work/shot.png"
[ -s "$work/shot.png" ] || fail "no picture written"

# recordings: the recorder leaves the question unanswered (its first five
# answers set the session up) and goes away; back, it is asked again.
stop_recorder
start_recorder 127.0.0.1:0 --no-video --fault stall --fault-after 5
month=$(date +%Y-%m)  # the recorder's disk holds the last 30 days
through_restart recordings 2 -- --no-video -- recordings "127.0.0.1:$port" --user ad \
    --channel 1 --month "$month"
grep -q "^$month-[0-3][0-9]$" "$work/cli.out" || fail "recordings printed: $(cat "$work/cli.out")"

# titles set: the upload cut off by the recorder's end starts over once it
# is back, and the title is the recorder's afterwards.
stop_recorder
start_recorder 127.0.0.1:0 --no-video --channels 16 --settings "$work/settings"
through_restart "titles set" "upload " -- --no-video --channels 16 --settings "$work/settings" -- \
    titles "127.0.0.1:$port" --user 9 set 2 "Back door"
grep -q "^uploaded$" "$work/cli.out" || fail "titles set printed: $(cat "$work/cli.out")"
VISTREL_PASSWORD=pw9 "$cli" titles "127.0.0.1:$port" --user 9 get >"$work/get.out" 2>/dev/null \
    || fail "titles get failed"
grep -q "^2: Back door$" "$work/get.out" || fail "titles after the upload: $(cat "$work/get.out")"

# Gone for good: the command gives up at its own limit, with the cause.
stop_recorder
start_recorder 127.0.0.1:0
VISTREL_PASSWORD=pw9 "$cli" listen "127.0.0.1:$port" --user ad --channel 1 --seconds 6 \
    >"$work/cli.out" 2>"$work/cli.err" &
cli_pid=$!
sleep 1.5
stop_recorder
start=$(date +%s)
wait "$cli_pid"
status=$?
cli_pid=
took=$(( $(date +%s) - start ))
[ "$status" -eq 1 ] || fail "listen without a recorder exited $status"
[ "$took" -le 8 ] || fail "listen went on $took s past the recorder's end"
[ "$(grep -c -F "Connecting ..." "$work/cli.err")" -ge 2 ] \
    || fail "not tried again: $(cat "$work/cli.err")"
tail -1 "$work/cli.err" | grep -q "^vistrel-cli listen: " || fail "no cause: $(cat "$work/cli.err")"
# The cause is what ended the connection, then what the attempts met.
tail -1 "$work/cli.err" | grep -q "^vistrel-cli listen: the recorder closed the connection.*; then, trying again: the recorder could not be reached" \
    || fail "the first cause is lost: $(tail -1 "$work/cli.err")"
echo "cli reconnect: ok"
