#!/usr/bin/env bash
# vistrel-cli backup writes only inside the folder named, and never over a
# file: a folder whose name holds ".mov" ("clips.mov.d") gets the movies, and
# a user's "clips.mov" beside it is left as it was, also when the range holds
# no video; a movie whose name is taken goes under the next free number.
# usage: protocol_cli_backup_folders.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
d=${day//-//}
printf '2 %s 10:00:00 %s 10:00:11\n' "$d" "$d" >"$work/rec.list"
start_recorder --channels 4 --size 352x288 --recordings "$work/rec.list"

echo "the user's own file" >"$work/clips.mov"
mkdir "$work/clips.mov.d"
for range in "10:00:00 10:00:10" "11:00:00 11:00:10"; do
    read -r from to <<<"$range"
    backup "$from" "$to" "$work/clips.mov.d"
    [ "$(cat "$work/clips.mov")" = "the user's own file" ] || fail "$range: clips.mov was changed"
    [ "$(ls "$work" | grep -c '\.mov$')" -eq 1 ] || fail "$range: written beside the folder: $(ls "$work")"
done
mapfile -t files < <(movies_in "$work/clips.mov.d")
[ "${#files[@]}" -eq 1 ] || fail "not one movie in the folder: $(ls "$work/clips.mov.d")"
check_movie "${files[0]}" 352 288 10:00:00 10:00:10 10.04
grep -q '^vistrel-cli backup: no video of that camera in that time$' "$work/cli.err" ||
    fail "no video: not said: $(cli_said)"

# Every name the download could take in the next 20 s is taken.
now=$(($(date -u -d "$(date '+%Y-%m-%d %H:%M:%S')" +%s) - $(date -u -d 2000-01-01 +%s) - 86400))
mkdir "$work/taken"
for s in $(seq $((now - 1)) $((now + 20))); do
    echo "taken $s" >"$work/taken/ch02_${day//-/}_100000_$s.mov"
done
backup 10:00:00 10:00:10 "$work/taken"
[ "$status" -eq 0 ] || fail "taken: status $status: $(cli_said)"
for s in $(seq $((now - 1)) $((now + 20))); do
    [ "$(cat "$work/taken/ch02_${day//-/}_100000_$s.mov")" = "taken $s" ] || fail "taken: $s overwritten"
done
written=$(cat "$work/cli.out")
[[ "$written" == "$work/taken/ch02_${day//-/}_100000_"*"(1).mov" ]] || fail "taken: written as $written"
check_movie "$written" 352 288 10:00:00 10:00:10 10.04
no_protocol_errors
echo "folders: ${files[0]}, $written"
