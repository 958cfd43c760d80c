#!/usr/bin/env bash
# A recorder that stops sending in the middle of a backup download while the
# connection stays up: 15 s later the download ends with the file being
# written complete and listed, and vistrel-cli says the download ended early
# and exits with a failure.
# usage: protocol_cli_backup_silence.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
# Ten seconds of video (250 frames), then nothing.
start_recorder --channels 4 --size 352x288 --fault backup-silence:250

backup_cmd 10:00:00 10:05:00 "$work/out"
VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" &
pid=$!
for _ in $(seq 600); do
    grep -q 'backup download silent' "$work/rec.err" && break
    sleep 0.1
done
silent=$SECONDS
grep -q 'backup download silent' "$work/rec.err" || { kill "$pid"; fail "the recorder never went silent"; }
wait "$pid"
status=$?
waited=$((SECONDS - silent))
[ "$status" -ne 0 ] || fail "status 0 for a download that ended early"
[ "$waited" -ge 14 ] && [ "$waited" -le 20 ] || fail "ended $waited s after the recorder went silent"
grep -q 'the recorder sent nothing for 15 s after .* 10:00:09: the download ended before .* 10:05:00' \
    "$work/cli.err" || fail "not said: $(cli_said)"
mapfile -t files < <(movies_in "$work/out")
[ "${#files[@]}" -eq 1 ] || fail "not one movie file: $(ls "$work/out")"
[ "$(cat "$work/cli.out")" = "${files[0]}" ] || fail "listed: $(cat "$work/cli.out")"
check_movie "${files[0]}" 352 288 10:00:00 10:00:09 10
no_protocol_errors
echo "silence: ${files[0]}, $video_duration s, the download ended $waited s after the last unit"
