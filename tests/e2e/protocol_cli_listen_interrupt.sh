#!/usr/bin/env bash
# vistrel-cli listen interrupted by Ctrl-C (SIGINT): what was heard is still
# written as a complete WAV file, and the exit status is 130, so a script can
# tell an interrupted run from a finished one. Without a sound device the
# sound libraries' error lines stay quiet.
# usage: protocol_cli_listen_interrupt.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"

start_recorder --channels 4
VISTREL_PASSWORD=pw9 ALSOFT_DRIVERS=wave ALSOFT_CONF=/dev/null \
    "$cli" listen "127.0.0.1:$port" --user ad --channel 1 --seconds 60 --out "$work/heard.wav" \
    >"$work/out" 2>"$work/err" &
pid=$!
sleep 4
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" = 130 ] || fail "exit status $status after SIGINT: $(cat "$work/err")"
grep -q "(interrupted)" "$work/out" || fail "no word of the interruption: $(cat "$work/out")"
[ -s "$work/heard.wav" ] || fail "no WAV file written"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/heard.wav")
awk -v d="$duration" 'BEGIN { exit !(d > 1 && d < 10) }' \
    || fail "the WAV file holds $duration s, not the 4 s heard"
# Whatever sound device there is (none on a build machine), the sound
# libraries' own error lines stay off standard error.
VISTREL_PASSWORD=pw9 "$cli" listen "127.0.0.1:$port" --user ad --channel 1 --seconds 2 \
    >/dev/null 2>"$work/quiet.err" || fail "listen without --out: $(cat "$work/quiet.err")"
grep -qE "ALSA lib|AL lib:" "$work/quiet.err" && fail "library noise: $(cat "$work/quiet.err")"
echo "ok"
