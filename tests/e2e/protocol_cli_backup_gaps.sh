#!/usr/bin/env bash
# vistrel-cli backup across gaps the file cannot fill: a gap of over an hour,
# and one that would take a file past 20 minutes, end the file at the gap and
# start the next with the first picture after it (named after its own
# start), so no footage after a gap is lost and every picture sits at its
# time (read from the strip); a range of exactly 20:00 ends in one file; a
# recording that ends before TO ends the download at once, exit 0, saying
# where the recording ended.
# usage: protocol_cli_backup_gaps.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
d=${day//-//}

# every_picture_at FILE WIDTH HEIGHT FROM: the pictures of FILE show camera 2
# at 25 frames a second from HH:MM:SS FROM on, one after the other.
every_picture_at() {
    ffmpeg -nostdin -v error -i "$1" -f rawvideo -pix_fmt gray - | "$strip_read" "$2" "$3" |
        awk -v first="$(($(stamp_of "$4") * 25))" -v f="$1" '
            $1 != 2 { print f ": picture " NR " shows camera " $1; bad = 1; exit }
            $2 * 25 + $3 != first + NR - 1 {
                print f ": picture " NR " is " $2 " frame " $3 ", not frame " first + NR - 1 " of the day"
                bad = 1; exit
            }
            END { exit bad }' >"$work/verdict" || fail "$(cat "$work/verdict")"
}

# case | recorded (FROM-TO,...) | backup FROM TO | files: FIRST LAST DURATION ...
cases=(
    "gap of 69 minutes|10:00:00-10:01:00,11:10:00-11:11:01|10:00:00 11:11:00|10:00:00 10:00:59 60|11:10:00 11:11:00 60.04"
    "gap past 20 minutes|10:00:00-10:00:30,10:25:00-10:25:31|10:00:00 10:25:30|10:00:00 10:00:29 30|10:25:00 10:25:30 30.04"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name recorded range want1 want2 <<<"$c"
    : >"$work/rec.list"
    IFS=, read -ra spans <<<"$recorded"
    for s in "${spans[@]}"; do printf '2 %s %s %s %s\n' "$d" "${s%-*}" "$d" "${s#*-}" >>"$work/rec.list"; done
    start_recorder --channels 4 --size 352x288 --recordings "$work/rec.list"
    read -r from to <<<"$range"
    backup "$from" "$to" "$work/$name"
    [ "$status" -eq 0 ] || fail "$name: status $status: $(cli_said)"
    mapfile -t files <"$work/cli.out"
    [ "${#files[@]}" -eq 2 ] || fail "$name: not two files: $(ls "$work/$name")"
    read -r first1 last1 duration1 <<<"$want1"
    read -r first2 last2 duration2 <<<"$want2"
    [[ "${files[1]}" == *_${first2//:/}_*"(1).mov" ]] || fail "$name: second file ${files[1]}"
    check_movie "${files[0]}" 352 288 "$first1" "$last1" "$duration1"
    check_movie "${files[1]}" 352 288 "$first2" "$last2" "$duration2"
    every_picture_at "${files[0]}" 352 288 "$first1"
    every_picture_at "${files[1]}" 352 288 "$first2"
    no_protocol_errors
    stop_recorder
    echo "$name: ${files[*]}"
done

# The recording ends at 10:00:40, before TO: the download ends when the
# recorder says so, long before its 15-s silence limit.
printf '2 %s 10:00:00 %s 10:00:40\n' "$d" "$d" >"$work/rec.list"
start_recorder --channels 4 --size 352x288 --recordings "$work/rec.list"
began=$SECONDS
backup 10:00:00 10:01:00 "$work/short"
[ "$status" -eq 0 ] || fail "recording ends early: status $status: $(cli_said)"
[ $((SECONDS - began)) -lt 12 ] || fail "recording ends early: $((SECONDS - began)) s to end"
grep -q "^vistrel-cli backup: the recording ends at $d 10:00:39, before $d 10:01:00$" "$work/cli.err" ||
    fail "recording ends early: not said: $(cli_said)"
mapfile -t files <"$work/cli.out"
[ "${#files[@]}" -eq 1 ] || fail "recording ends early: not one file: ${files[*]}"
check_movie "${files[0]}" 352 288 10:00:00 10:00:39 40
no_protocol_errors
stop_recorder
echo "recording ends early: $(grep 'recording ends' "$work/cli.err")"

# Exactly 20:00: the picture of the end second arrives as the file is full;
# it ends that file and the download.
start_recorder --channels 4 --size 352x288
backup 10:00:00 10:20:00 "$work/twenty"
[ "$status" -eq 0 ] || fail "20:00: status $status: $(cli_said)"
mapfile -t files <"$work/cli.out"
[ "${#files[@]}" -eq 1 ] || fail "20:00: not one file: ${files[*]}"
check_movie "${files[0]}" 352 288 10:00:00 10:20:00 1200.04
no_protocol_errors
echo "20:00: ${files[0]}"
