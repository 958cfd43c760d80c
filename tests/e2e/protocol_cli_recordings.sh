#!/usr/bin/env bash
# vistrel-cli recordings and snapshot --at: malformed dates are refused before
# any connection, and a recorder that never says which times hold recordings
# gives a clear failure instead of an empty list.
# usage: protocol_cli_recordings.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
recorder_pid=
cleanup() {
    if [ -n "$recorder_pid" ]; then kill "$recorder_pid" 2>/dev/null; wait "$recorder_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Exit status 2 and the reason, for each malformed date or time.
refused() {
    local what=$1; shift
    VISTREL_PASSWORD=x "$cli" "$@" >"$work/out" 2>"$work/err"
    local status=$?
    [ "$status" -eq 2 ] || fail "$what: exit $status"
    grep -q "$what" "$work/err" || fail "$what: no reason given: $(cat "$work/err")"
}
refused "not a month" recordings 127.0.0.1:9 --user u --channel 1 --month 2026-13
refused "not a month" recordings 127.0.0.1:9 --user u --channel 1 --month 2026-12x
refused "not a date" recordings 127.0.0.1:9 --user u --channel 1 --day 2026-02-30
refused "not a date" recordings 127.0.0.1:9 --user u --channel 1 --day 1999-12-31
refused "not a time" snapshot 127.0.0.1:9 --user u --channel 1 --at "2026-12-18 24:00:00" --out "$work/x.png"
refused "not a time" snapshot 127.0.0.1:9 --user u --channel 1 --at "2026-12-18" --out "$work/x.png"
refused "give either --month or --day" recordings 127.0.0.1:9 --user u --channel 1
refused "give --channel" snapshot 127.0.0.1:9 --user u --split 4 --at "2026-12-18 10:00:00" --out "$work/x.png"

"$recorder" --listen 127.0.0.1:0 --account ad:pw9 --channels 4 --no-video >"$work/rec.out" 2>"$work/rec.err" &
recorder_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
[ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"

# A recorder without playback-bar answers: a clear failure, non-zero.
VISTREL_PASSWORD=pw9 "$cli" recordings "127.0.0.1:$port" --user ad --channel 1 --day 2026-12-18 \
    >"$work/rec.list" 2>"$work/rec.list.err"
status=$?
if [ "$status" -eq 0 ]; then
    # A recorder that does answer: every line is a half hour.
    grep -qvE '^[0-2][0-9]:[03]0-[0-2][0-9]:[03]0$' "$work/rec.list" && fail "bad line: $(cat "$work/rec.list")"
else
    [ "$status" -eq 1 ] || fail "recordings exited $status"
    grep -q "did not say which times hold recordings" "$work/rec.list.err" \
        || fail "unclear failure: $(cat "$work/rec.list.err")"
fi
VISTREL_PASSWORD=pw9 "$cli" recordings "127.0.0.1:$port" --user ad --channel 5 --month 2026-12 \
    >/dev/null 2>"$work/cam.err" && fail "camera 5 of a 4-camera recorder was accepted"
grep -q "the recorder has 4 cameras" "$work/cam.err" || fail "camera 5: $(cat "$work/cam.err")"
echo ok
