#!/usr/bin/env bash
# vistrel-cli backup ended from outside: SIGTERM and SIGHUP stop like Ctrl-C
# (the file completed and listed, exit 128 + the signal); a kill leaves the
# file only under its partial name, and vistrel-cli repair makes it play with
# every picture at its time; a file-size limit (as a full disk) ends the
# download with the file repaired in the room there is, listed, exit 1.
# usage: protocol_cli_backup_interrupted.sh VISTREL_CLI VISTREL_RECORDER VISTREL_STRIP_READ
set -u
cli=$1
recorder=$2
strip_read=$3
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4 --size 352x288

# start_download OUT: the download of 10:00 to 10:30 into OUT in the
# background ($pid), until its progress has passed 10 %.
start_download() {
    backup_cmd 10:00:00 10:30:00 "$1"
    VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" &
    pid=$!
    for _ in $(seq 600); do
        grep -q '^10% ' "$work/cli.err" && return
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$pid"
    fail "no progress to 10 %: $(cli_said)"
}

# ended_within PID SECONDS: waits for the download to end; sets status.
ended_within() {
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$1" 2>/dev/null && { kill -9 "$1"; fail "still running $2 s after the signal"; }
    wait "$1"
    status=$?
}

for signal in TERM HUP; do
    start_download "$work/$signal"
    kill -"$signal" "$pid"
    ended_within "$pid" 10
    want=$((128 + $(kill -l "$signal")))
    [ "$status" -eq "$want" ] || fail "SIG$signal: status $status, not $want: $(cli_said)"
    mapfile -t files <"$work/cli.out"
    [ "${#files[@]}" -eq 1 ] && [ "$(movies_in "$work/$signal")" = "${files[0]}" ] ||
        fail "SIG$signal: listed ${files[*]}, written $(ls "$work/$signal")"
    check_movie "${files[0]}" 352 288 10:00:00 - -
    echo "SIG$signal: ${files[0]} up to $text_last, status $status"
done

# A kill: nothing under a complete name; the partial file plays once repaired.
start_download "$work/kill"
kill -9 "$pid"
wait "$pid" 2>/dev/null
partial=$(movies_in "$work/kill")
[[ "$partial" == *.partial.mov ]] && [ "$(wc -l <<<"$partial")" -eq 1 ] ||
    fail "kill: not one partial file: $(ls "$work/kill")"
repaired=$("$cli" repair "$partial" 2>"$work/repair.err") || fail "repair: $(cat "$work/repair.err")"
[ "$repaired" = "${partial%.partial.mov}.mov" ] || fail "repair: named $repaired"
[ ! -e "$partial" ] || fail "repair: the partial file is still there"
check_movie "$repaired" 352 288 10:00:00 - -
read -r cam stamp frame <<<"$(strip_at "$repaired" 352 288 last)"
[ "$cam" = 2 ] && [ $((stamp * 25 + frame)) -eq $(($(stamp_of 10:00:00) * 25 + $(
    ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$repaired") - 1)) ] ||
    fail "repair: the last picture shows $cam $stamp $frame"
echo "kill: $(cat "$work/repair.err")"

# Files up to 1 MiB: the write that passes it fails (the program ignores
# SIGXFSZ); the file is finished within the limit.
backup_cmd 10:00:00 10:10:00 "$work/full"
(ulimit -f 1024; VISTREL_PASSWORD=pw9 exec "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err")
status=$?
[ "$status" -eq 1 ] || fail "full: status $status: $(cli_said)"
grep -q "^vistrel-cli backup: could not write $work/full/ch02_.*\.partial\.mov: File too large; the file was finished with the footage up to ${day//-//} " "$work/cli.err" ||
    fail "full: not said: $(cli_said)"
mapfile -t files <"$work/cli.out"
[ "${#files[@]}" -eq 1 ] && [ "$(movies_in "$work/full")" = "${files[0]}" ] ||
    fail "full: listed ${files[*]}, written $(ls "$work/full")"
[ "$(stat -c %s "${files[0]}")" -le 1048576 ] || fail "full: $(stat -c %s "${files[0]}") bytes"
check_movie "${files[0]}" 352 288 10:00:00 - -
no_protocol_errors
echo "full: ${files[0]} up to $text_last"
