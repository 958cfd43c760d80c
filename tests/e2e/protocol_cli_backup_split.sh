#!/usr/bin/env bash
# vistrel-cli backup of an hour: three files of 1 200 s, the first named
# after FROM, each further one after its own start and numbered "(1)",
# "(2)"; the key frame that closes a file opens the next, so no picture is
# lost between files (the strip of the last picture of a file and of the first
# of the next are one frame apart), and the command lists them in order.
# The sound of the last file is in step with its pictures.
# usage: protocol_cli_backup_split.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
# CIF pictures: the recorder encodes 90 000 of them.
start_recorder --channels 4 --size 352x288

began=$SECONDS
backup 10:00:00 11:00:00 "$work/out"
[ "$status" -eq 0 ] || fail "backup: status $status: $(cli_said)"
mapfile -t files <"$work/cli.out"
[ "${#files[@]}" -eq 3 ] || fail "not three movie files: $(ls "$work/out")"
[ "$(movies_in "$work/out")" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
    fail "listed: ${files[*]}, written: $(ls "$work/out")"
base=${files[0]%.mov}
[[ "$base" == */ch02_${day//-/}_100000_* ]] || fail "first file not named after FROM: ${files[0]}"
starts=(100000 102000 104000)
for k in 1 2; do
    want=${base/_100000_/_${starts[$k]}_}"($k).mov"
    [ "${files[$k]}" = "$want" ] || fail "file $k is ${files[$k]}, not $want"
done

# 30 000 frames each; the last file runs to the first frame of the end second.
check_movie "${files[0]}" 352 288 10:00:00 10:19:59 1200
check_movie "${files[1]}" 352 288 10:20:00 10:39:59 1200
check_movie "${files[2]}" 352 288 10:40:00 11:00:00 1200.04
for k in 0 1; do
    last=$(strip_at "${files[$k]}" 352 288 last)
    first=$(strip_at "${files[$((k + 1))]}" 352 288 first)
    read -r cam1 s1 f1 <<<"$last"
    read -r cam2 s2 f2 <<<"$first"
    [ "$cam1" = 2 ] && [ "$cam2" = 2 ] || fail "file change $k: cameras '$last', '$first'"
    [ $((s2 * 25 + f2)) -eq $((s1 * 25 + f1 + 1)) ] ||
        fail "file change $k: last picture $s1 frame $f1, next file's first $s2 frame $f2"
done
sound_in_step "${files[2]}" 352 288
no_protocol_errors
echo "split: ${files[*]} in $((SECONDS - began)) s; last file's sound: $sync_said"
