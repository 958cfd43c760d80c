#!/usr/bin/env bash
# vistrel-cli backup of 25 minutes: the first file holds 1 200 s, the second
# is named with "(1)" and takes over at the next key frame; both are complete
# movies with the right times, and the command lists both.
# The sound of the last file is in step with its pictures.
# usage: protocol_cli_backup_split.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
# CIF pictures: the recorder encodes 37 500 of them.
start_recorder --channels 4 --size 352x288

began=$SECONDS
backup 10:00:00 10:25:00 "$work/out"
[ "$status" -eq 0 ] || fail "backup: status $status: $(cli_said)"
mapfile -t files < <(movies_in "$work/out")
[ "${#files[@]}" -eq 2 ] || fail "not two movie files: $(ls "$work/out")"
first=${files[1]}  # "NAME(1).mov" sorts before "NAME.mov"
second=${files[0]}
[ "${second%(1).mov}.mov" = "$first" ] || fail "not NAME.mov and NAME(1).mov: ${files[*]}"
[ "$(cat "$work/cli.out")" = "$first"$'\n'"$second" ] || fail "listed: $(cat "$work/cli.out")"

# 30 000 frames from 10:00:00; the key frame that ends the first file is
# dropped with it, so the second starts at the next one and runs to the first
# frame of the end second.
check_movie "$first" 352 288 10:00:00 10:19:59 1200
check_movie "$second" 352 288 10:20:01 10:25:00 299.04
sound_in_step "$second" 352 288
no_protocol_errors
echo "split: $first, $second in $((SECONDS - began)) s; last file's sound: $sync_said"
