#!/usr/bin/env bash
# vistrel-cli backup into a folder it cannot write: a clear error naming the
# file or folder and why, a status other than 0, and nothing listed or left
# as a complete movie. (A write that fails in the middle, the disk full, is
# in protocol_cli_backup_interrupted.sh.)
# usage: protocol_cli_backup_unwritable.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
. "$(dirname "$0")/backup_rig.sh"
start_recorder --channels 4 --size 352x288

# A folder without write permission. Permissions do not hold root back, so
# root runs the download as nobody, who may pass through the work folder.
chmod 711 "$work"
mkdir -m 555 "$work/readonly"
as_other=()
[ "$(id -u)" -ne 0 ] || as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
: >"$work/plain-file"
mkdir -m 000 "$work/locked"

# case | out-dir | how it is run | what standard error must say
cases=(
    "no permission|$work/readonly|other|could not create $work/readonly/ch02_.*: Permission denied"
    "not a folder|$work/plain-file/sub|plain|cannot use the folder $work/plain-file/sub"
    "unreadable on the way|$work/locked/sub|other|cannot use the folder $work/locked/sub: Permission denied"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name out how says <<<"$c"
    backup_cmd 10:00:00 10:01:00 "$out"
    case $how in
        other) VISTREL_PASSWORD=pw9 "${as_other[@]}" "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" ;;
        plain) VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" ;;
    esac
    status=$?
    [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
    grep -q "^vistrel-cli backup: $says" "$work/cli.err" || fail "$name: not said: $(cli_said)"
    [ ! -s "$work/cli.out" ] || fail "$name: listed as written: $(cat "$work/cli.out")"
    if [ -d "$out" ]; then
        complete=$(movies_in "$out" | grep -v '\.partial\.mov$')
        [ -z "$complete" ] || fail "$name: left as complete: $complete"
    fi
    echo "$name: $(grep '^vistrel-cli backup: ' "$work/cli.err")"
done
no_protocol_errors
