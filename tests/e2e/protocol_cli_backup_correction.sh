#!/usr/bin/env bash
# A 20-second backup of camera 2 from a recorder whose frame heads carry a
# time correction of an hour (stamp = its time - 3600, stamp_corr = 3600):
# the client takes the correction from the first frames and downloads the
# stretch asked for, with the recorder's own times in the text track and the
# strip of every picture from FROM to TO; the camera's sound as it sounds.
# usage: protocol_cli_backup_correction.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4 --stamp-correction 3600

# The recorder's stamps count seconds of wall-clock time from 2000-01-01, a
# year they take as common: one day fewer than the calendar's count.
stamp_of() { echo $(( $(date -u -d "$day $1" +%s) - $(date -u -d 2000-01-01 +%s) - 86400 )); }
from=$(stamp_of 10:00:00)
to=$(stamp_of 10:00:20)
backup 10:00:00 10:00:20 "$work/out"
[ "$status" -eq 0 ] || fail "backup: $(cli_said)"
mapfile -t files < <(movies_in "$work/out")
[ "${#files[@]}" -eq 1 ] || fail "not one movie file: ${files[*]}"
movie=${files[0]}
check_movie "$movie" 704 576 10:00:00 10:00:20 -
ffmpeg -nostdin -v error -i "$movie" -f rawvideo -pix_fmt gray - | "$strip_read" 704 576 >"$work/strips" \
    || fail "strips not read"
pictures=$(wc -l <"$work/strips")
[ "$pictures" -ge 495 ] && [ "$pictures" -le 530 ] || fail "$pictures pictures for 20 s"
awk -v from="$from" -v to="$to" '
    $1 != 2 { print "picture " NR " shows camera " $1; bad = 1; exit }
    NR == 1 && $2 != from { print "first picture at " $2 ", not " from; bad = 1; exit }
    NR > 1 && $2 < last { print "picture " NR " goes back from " last " to " $2; bad = 1; exit }
    { last = $2 }
    END { if (!bad && last != to) { print "last picture at " last ", not " to; bad = 1 } exit bad }
' "$work/strips" >"$work/verdict" || fail "$(cat "$work/verdict")"
# Camera 2's tone comes back as 8-bit unsigned sound around 128 (its swing is
# about 31 either way), whatever offset the live view had set.
ffmpeg -nostdin -v error -i "$movie" -map 0:a -f u8 - | od -An -v -tu1 -w1 | awk '
    { n++; d = $1 - 128; if (d < 0) d = -d; if (d <= 40) near++; if ($1 > hi) hi = $1 }
    END { if (n < 150000 || near < 0.95 * n || hi < 150) {
            print n " samples, " near " near 128, highest " hi; exit 1 } }
' >"$work/sound" || fail "sound: $(cat "$work/sound")"
no_protocol_errors
echo "backup with a time correction: $movie, $pictures pictures from $from to $to"
