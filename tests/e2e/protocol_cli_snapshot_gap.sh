#!/usr/bin/env bash
# vistrel-cli snapshot --at inside a gap of the recording: the first picture
# after the gap is written (the README's "at or after"), and the tool says
# where the recording resumed; a time after the last recording still fails.
# usage: protocol_cli_snapshot_gap.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"

# Camera 2 recorded yesterday 09:00-10:00 and 13:00-14:00: 11:10 lies in the gap.
day=$(date -d yesterday +%Y/%m/%d)
iso=$(date -d yesterday +%Y-%m-%d)
printf '2 %s 09:00:00 %s 10:00:00\n2 %s 13:00:00 %s 14:00:00\n' "$day" "$day" "$day" "$day" \
    >"$work/recordings"
start_recorder --channels 4 --recordings "$work/recordings"
shot() { VISTREL_PASSWORD=pw9 "$cli" snapshot "127.0.0.1:$port" --user ad --channel 2 "$@"; }

shot --at "$iso 11:10:00" --out "$work/gap.png" >"$work/gap.out" 2>"$work/gap.err" \
    || fail "a time in the gap failed: $(cat "$work/gap.err")"
grep -q "the next starts in the half hour from $iso 13:00:00" "$work/gap.err" \
    || fail "no word of where it resumed: $(cat "$work/gap.err")"
grep -q "at $iso 13:0" "$work/gap.out" || fail "not the first picture after the gap: $(cat "$work/gap.out")"
[ -s "$work/gap.png" ] || fail "no picture written"

shot --at "$iso 09:30:00" --out "$work/in.png" >"$work/in.out" 2>"$work/in.err" \
    || fail "a recorded time failed: $(cat "$work/in.err")"
grep -q "no recording at" "$work/in.err" && fail "a recorded time was taken for a gap"

shot --at "$(date +%Y-%m-%d) 23:59:00" --out "$work/late.png" >/dev/null 2>"$work/late.err" \
    && fail "a time after every recording gave a picture"
grep -q "has no recording at or within" "$work/late.err" || fail "late: $(cat "$work/late.err")"
echo ok
