#!/usr/bin/env bash
# vistrel-cli backup against the simulated recorder: a stretch of one camera
# comes out as one movie file that ffprobe reads with the stretch's length, its
# frames and its sound track, the recorder is told that the download ended,
# and no protocol error is logged.
# usage: protocol_cli_backup.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4

# Yesterday 10:00:00 to 10:00:20, which the recorder's schedule holds.
backup 10:00:00 10:00:20 "$work/out"
[ "$status" -eq 0 ] || fail "backup: $(cli_said)"
mapfile -t files < <(movies_in "$work/out")
[ "${#files[@]}" -eq 1 ] || fail "not one movie file: ${files[*]}"
check_movie "${files[0]}" 704 576 10:00:00 10:00:20 -
frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "${files[0]}")
[ "$frames" -ge 475 ] && [ "$frames" -le 530 ] || fail "$frames frames for 20 s"
no_protocol_errors
grep -q 'backup download stopped' "$work/rec.err" || fail "the recorder was not told that the download ended"
echo "backup: ${files[0]}, $video_duration s, $frames frames"
