#!/usr/bin/env bash
# vistrel-cli backup into a folder it cannot write: a clear error naming the
# file or folder and why, a status other than 0, and nothing listed or left
# as a complete movie. A write that fails in the middle (the disk full) leaves
# the file under a partial name.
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

# case | out-dir | how it is run | what standard error must say
cases=(
    "no permission|$work/readonly|other|could not create $work/readonly/ch02_.*: Permission denied"
    "not a folder|$work/plain-file/sub|plain|cannot use the folder $work/plain-file/sub"
    "disk full|$work/full|limited|could not write $work/full/ch02_.*\.mov: File too large; the incomplete file was left as $work/full/ch02_.*\.partial\.mov"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name out how says <<<"$c"
    backup_cmd 10:00:00 10:01:00 "$out"
    case $how in
        other) VISTREL_PASSWORD=pw9 "${as_other[@]}" "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" ;;
        plain) VISTREL_PASSWORD=pw9 "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err" ;;
        # Files up to 1 MiB; a longer write fails (EFBIG) instead of a signal.
        limited) (trap '' XFSZ; ulimit -f 1024
            VISTREL_PASSWORD=pw9 exec "${cmd[@]}" >"$work/cli.out" 2>"$work/cli.err") ;;
    esac
    status=$?
    [ "$status" -ne 0 ] || fail "$name: status 0"
    grep -q "^vistrel-cli backup: $says" "$work/cli.err" || fail "$name: not said: $(cli_said)"
    [ ! -s "$work/cli.out" ] || fail "$name: listed as written: $(cat "$work/cli.out")"
    if [ -d "$out" ]; then
        complete=$(movies_in "$out" | grep -v '\.partial\.mov$')
        [ -z "$complete" ] || fail "$name: left as complete: $complete"
    fi
    echo "$name: $(grep '^vistrel-cli backup: ' "$work/cli.err")"
done
partial=$(movies_in "$work/full")
[ "$(wc -l <<<"$partial")" -eq 1 ] && [ "$(stat -c %s "$partial")" -eq 1048576 ] ||
    fail "disk full: not one partial file of 1 MiB: $(ls -l "$work/full")"
no_protocol_errors
