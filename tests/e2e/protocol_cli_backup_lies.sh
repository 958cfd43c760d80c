#!/usr/bin/env bash
# vistrel-cli backup from a recorder whose frame heads lie: one picture
# stamped 400 days on, pictures claimed to be 4080 x 4080, sound units that
# claim four times their length. Each is a fault the command reports (exit
# 1, saying what and how many) while the file still holds all the rest: the
# lie is neither the end of the range nor a success, and no track is lost.
# usage: protocol_cli_backup_lies.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"

# fault | what the command says | seconds of video | seconds of sound
cases=(
    "backup-stamp-jump:50|1 units stamped far outside the range were left out|20.040000|20.040000"
    "backup-huge-picture|key frames could not be decoded|-|20.040000"
    "backup-sound-length|501 sound units claimed more than they brought|20.040000|20.040000"
)
for c in "${cases[@]}"; do
    IFS='|' read -r fault said video sound <<<"$c"
    start_recorder --channels 4 --size 352x288 --fault "$fault"
    backup 10:00:00 10:00:20 "$work/${fault%%:*}"
    [ "$status" -eq 1 ] || fail "$fault: status $status, not 1: $(cli_said)"
    grep -q "$said" "$work/cli.err" || fail "$fault: does not say '$said': $(cli_said)"
    mapfile -t files < <(movies_in "$work/${fault%%:*}")
    [ "${#files[@]}" -eq 1 ] || fail "$fault: not one movie file: ${files[*]}"
    [ "$(cat "$work/cli.out")" = "${files[0]}" ] || fail "$fault: the file is not listed"
    durations=$(ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 "${files[0]}")
    [ "$video" = - ] || grep -qx "video,$video" <<<"$durations" ||
        fail "$fault: video not $video s: $durations"
    grep -qx "audio,$sound" <<<"$durations" || fail "$fault: sound not $sound s: $durations"
    no_protocol_errors
    echo "$fault: $(tail -1 "$work/cli.err")"
    stop_recorder
done
