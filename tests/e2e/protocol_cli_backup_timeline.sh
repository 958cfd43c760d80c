#!/usr/bin/env bash
# vistrel-cli backup across a gap in the recording and across a change of the
# picture size: the gap keeps its place on the movie's timeline (skip frames
# fill it) and still decodes; the size change closes the file at its key
# frame and the rest goes into a "(1)" file of the new size, which starts
# with that key frame.
# The sound keeps in step across the gap (silence fills it) and in the
# file after the size change.
# usage: protocol_cli_backup_timeline.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"

# Camera 2 records 10:00:00 to 10:00:20 and 10:00:40 to 10:01:00 (the end
# second's first frame included); nothing between.
d=${day//-//}
printf '2 %s 10:00:00 %s 10:00:20\n2 %s 10:00:40 %s 10:01:01\n' "$d" "$d" "$d" "$d" >"$work/rec.list"
start_recorder --channels 4 --size 352x288 --recordings "$work/rec.list"
backup 10:00:00 10:01:00 "$work/gap"
[ "$status" -eq 0 ] || fail "gap: status $status: $(cli_said)"
mapfile -t files < <(movies_in "$work/gap")
[ "${#files[@]}" -eq 1 ] || fail "gap: not one movie file: $(ls "$work/gap")"
check_movie "${files[0]}" 352 288 10:00:00 10:01:00 60.04
frames=$(ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "${files[0]}")
[ "$frames" -eq 1501 ] || fail "gap: $frames frames, not 60 s of 25 and the end's first"
texts=$(ffmpeg -nostdin -v error -i "${files[0]}" -map 0:s:0 -f srt - 2>&1 | grep -c '^[0-9]\{4\}/')
[ "$texts" -eq 61 ] || fail "gap: $texts text samples, not one a second"
sound_in_step "${files[0]}" 352 288
after_gap=$(awk 'NR == 1 { first = $1 } $1 - first >= 40 { n++ } END { print n + 0 }' \
    <(sound_offsets "${files[0]}" 352 288))
[ "$after_gap" -ge 20 ] || fail "gap: $after_gap clicks after the gap, not 20"
no_protocol_errors
echo "gap: ${files[0]}, $video_duration s, $frames frames; sound: $sync_said"
stop_recorder

# The pictures are 704 x 576 from 10:00:30 on: the key frame of the new
# size opens the second file, named after its own start.
start_recorder --channels 4 --size 352x288 --size-change 10:00:30=704x576
backup 10:00:00 10:01:00 "$work/size"
[ "$status" -eq 0 ] || fail "size change: status $status: $(cli_said)"
mapfile -t files <"$work/cli.out"
[ "${#files[@]}" -eq 2 ] || fail "size change: not two movie files: $(ls "$work/size")"
[ "$(movies_in "$work/size")" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
    fail "listed: ${files[*]}, written: $(ls "$work/size")"
[ "${files[1]}" = "${files[0]%_100000_*}_100030_${files[0]#*_100000_}" ] ||
    [ "${files[1]}" = "$(sed 's/_100000_\(.*\)\.mov$/_100030_\1(1).mov/' <<<"${files[0]}")" ] ||
    fail "not NAME.mov and NAME(1).mov after 10:00:30: ${files[*]}"
check_movie "${files[0]}" 352 288 10:00:00 10:00:29 30
check_movie "${files[1]}" 704 576 10:00:30 10:01:00 30.04
read -r _ s1 f1 <<<"$(strip_at "${files[0]}" 352 288 last)"
read -r _ s2 f2 <<<"$(strip_at "${files[1]}" 704 576 first)"
[ $((s2 * 25 + f2)) -eq $((s1 * 25 + f1 + 1)) ] ||
    fail "size change: last picture $s1 frame $f1, next file's first $s2 frame $f2"
sound_in_step "${files[1]}" 704 576
no_protocol_errors
echo "size change: ${files[0]}, ${files[1]}"
