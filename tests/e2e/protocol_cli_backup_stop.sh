#!/usr/bin/env bash
# Ctrl-C in the middle of vistrel-cli backup stops like the panel's Stop: the
# file being written is completed (moov, mark, padding) and listed, and the
# command exits 130 soon after; before any file it ends at once, says so, 130.
# usage: protocol_cli_backup_stop.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4 --size 352x288

backup_cmd 10:00:00 10:10:00 "$work/out"
VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" &
pid=$!
# Without a terminal the progress goes out a line per 10 %.
for _ in $(seq 600); do
    grep -q '^10% ' "$work/cli.err" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^10% ' "$work/cli.err" || { kill "$pid"; fail "no progress to 10 %: $(cli_said)"; }
kill -INT "$pid"
stopped=$SECONDS
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; fail "still running 30 s after Ctrl-C"; }
wait "$pid"
status=$?
[ $((SECONDS - stopped)) -le 5 ] || fail "$((SECONDS - stopped)) s from Ctrl-C to the end"
[ "$status" -eq 130 ] || fail "status $status after Ctrl-C, not 130: $(cli_said)"
mapfile -t files < <(movies_in "$work/out")
[ "${#files[@]}" -eq 1 ] || fail "not one movie file: $(ls "$work/out")"
[ "$(cat "$work/cli.out")" = "${files[0]}" ] || fail "listed: $(cat "$work/cli.out")"
check_movie "${files[0]}" 352 288 10:00:00 - -
[[ "$text_last" > 10:00:59 && "$text_last" < 10:10:00 ]] ||
    fail "stopped at $text_last, not in the middle"
no_protocol_errors
grep -q 'backup download stopped' "$work/rec.err" || fail "the recorder was not told that the download ended"
echo "stop: ${files[0]} up to $text_last, $video_duration s, $((SECONDS - stopped)) s after Ctrl-C"
stop_recorder

# Ctrl-C before the first file is open (the download waits up to 10 s for a
# mark record that never comes): it ends at once, without a file, and says so.
start_recorder --channels 4 --size 352x288 --withhold-mark
backup_cmd 10:00:00 10:10:00 "$work/early"
VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" &
pid=$!
for _ in $(seq 100); do
    grep -q 'backup mark data of camera 1 withheld' "$work/rec.err" && break
    sleep 0.1
done
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "early Ctrl-C: status $status, not 130: $(cli_said)"
grep -q '^vistrel-cli backup: stopped before any video was written$' "$work/cli.err" ||
    fail "early Ctrl-C: not said: $(cli_said)"
[ ! -s "$work/cli.out" ] && [ -z "$(ls -A "$work/early")" ] || fail "early Ctrl-C: a file left"
echo "early stop: $(tail -1 "$work/cli.err")"
