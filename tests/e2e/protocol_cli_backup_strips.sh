#!/usr/bin/env bash
# A two-minute backup of camera 2 through vistrel-cli: one complete movie file
# whose every picture, decoded by ffmpeg, carries the simulated recorder's
# strip of camera 2, with times running from FROM to TO without going back.
# usage: protocol_cli_backup_strips.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4

# The recorder's stamps count seconds of wall-clock time from 2000-01-01, a
# year they take as common: one day fewer than the calendar's count.
stamp_of() { echo $(( $(date -u -d "$day $1" +%s) - $(date -u -d 2000-01-01 +%s) - 86400 )); }
from=$(stamp_of 10:00:00)
to=$(stamp_of 10:02:00)
backup 10:00:00 10:02:00 "$work/out"
[ "$status" -eq 0 ] || fail "backup: $(cli_said)"
mapfile -t files < <(movies_in "$work/out")
[ "${#files[@]}" -eq 1 ] || fail "not one movie file: ${files[*]}"
movie=${files[0]}
check_movie "$movie" 704 576 10:00:00 10:02:00 -
ffmpeg -nostdin -v error -i "$movie" -f rawvideo -pix_fmt gray - | "$strip_read" 704 576 >"$work/strips" \
    || fail "strips not read"
pictures=$(wc -l <"$work/strips")
[ "$pictures" -ge 2975 ] && [ "$pictures" -le 3030 ] || fail "$pictures pictures for 120 s"
grep -q '^-' "$work/strips" && fail "$(grep -c '^-' "$work/strips") pictures without a strip"
awk -v from="$from" -v to="$to" '
    $1 != 2 { print "picture " NR " shows camera " $1; bad = 1; exit }
    NR == 1 && $2 != from { print "first picture at " $2 ", not " from; bad = 1; exit }
    NR > 1 && $2 < last { print "picture " NR " goes back from " last " to " $2; bad = 1; exit }
    { last = $2 }
    END { if (!bad && last != to) { print "last picture at " last ", not " to; bad = 1 } exit bad }
' "$work/strips" >"$work/verdict" || fail "$(cat "$work/verdict")"
# The sound from its first unit on, each second's click with its picture.
sound_in_step "$movie" 704 576
[ "$(head -8 "$work/sync.samples" | grep -vc '^ *128$')" -gt 0 ] || fail "the sound starts silent"
no_protocol_errors
echo "backup strips: $movie, $pictures pictures of camera 2 from $from to $to; sound: $sync_said"
