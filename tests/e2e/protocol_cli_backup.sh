#!/usr/bin/env bash
# vistrel-cli backup against the simulated recorder: a stretch of one camera
# comes out as one movie file that ffprobe reads with the stretch's length, its
# frames and its sound track, and no protocol error is logged.
# usage: protocol_cli_backup.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
start_recorder --channels 4

# Yesterday 10:00:00 to 10:00:20, which the recorder's schedule holds.
day=$(date -d yesterday +%Y-%m-%d)
# One download into its own folder; sets movie, duration, frames and errors.
download() {
    local out=$work/out$1
    mkdir "$out"
    VISTREL_PASSWORD=pw9 "$cli" backup "127.0.0.1:$port" --user ad --channel 2 \
        --from "$day 10:00:00" --to "$day 10:00:20" --out-dir "$out" >"$work/cli.out" 2>"$work/cli.err" \
        || fail "backup: $(tr '\r' '\n' <"$work/cli.err" | tail -3)"
    local files=("$out"/*.mov)
    [ "${#files[@]}" -eq 1 ] && [ -f "${files[0]}" ] || fail "not one movie file: $(ls "$out")"
    movie=${files[0]}
    duration=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$movie")
    frames=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$movie")
    awk -v d="$duration" 'BEGIN { exit !(d >= 19 && d <= 21.5) }' || fail "duration $duration s"
    [ "$frames" -ge 475 ] && [ "$frames" -le 530 ] || fail "$frames frames"
    ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$movie" | grep -qx audio \
        || fail "no sound track"
    errors=$(ffmpeg -v error -i "$movie" -f null - 2>&1)
}
download 1
[ -z "$errors" ] || fail "ffmpeg: $errors"
grep -q 'protocol error' "$work/rec.out" "$work/rec.err" && fail "protocol errors: $(grep 'protocol error' "$work/rec.out")"
echo "backup: $movie, $duration s, $frames frames"
