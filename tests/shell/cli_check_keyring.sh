#!/usr/bin/env bash
# vistrel-cli check --list takes each recorder's password where the window
# keeps it: the list and its passwords are written by the window's own list
# code (keep_dvr_list) into a GNOME Keyring of a private D-Bus session (run
# through with_keyring.sh). One recorder has a password of its own, one entry
# none (VISTREL_PASSWORD or nothing serves it), one was stored base64 as
# QtKeychain stores binary data. No password is ever printed.
# usage: cli_check_keyring.sh VISTREL_CLI VISTREL_RECORDER KEEP_DVR_LIST
set -u
cli=$1
recorder=$2
keep=$3
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "run through with_keyring.sh"
unset VISTREL_PASSWORD

start() {  # start NAME ACCOUNT ARGS...
    local name=$1 account=$2
    shift 2
    "$recorder" --listen 127.0.0.1:0 --account-file /dev/stdin "$@" >"$work/$name.out" \
        2>"$work/$name.err" <<<"$account" &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q '^listening on ' "$work/$name.out" 2>/dev/null && break
        sleep 0.05
    done
    grep -q '^listening on ' "$work/$name.out" || fail "$name did not start: $(cat "$work/$name.err")"
}
ports_of() { sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/$1.out"; }

start fleet ad:pw9 --instances 3
mapfile -t fleet < <(ports_of fleet)
[ "${#fleet[@]}" -eq 3 ] || fail "--instances 3 printed: $(cat "$work/fleet.out")"
start other ad:Zq81x
own=$(ports_of other)

list=$work/Dvr.ini
printf '%s\t127.0.0.1\t%s\tad\t%s\n' North "${fleet[0]}" pw9 South "$own" Zq81x \
    East "${fleet[1]}" "" West "${fleet[2]}" "" | "$keep" "$list" \
    || fail "the window's list code did not keep the list"
# West's password as QtKeychain keeps binary data: base64, of type "base64".
printf 'cHc5' | secret-tool store --label=West user "ad@127.0.0.1:${fleet[2]}/West" \
    server "Vistrel Client Software" type base64 || fail "secret-tool store"

# row FILE NAME: the reach, login and error of NAME's JSON row.
row() {
    sed -n "s/.*\"name\":\"$2\",\"reachable\":\([a-z]*\),\"login\":\([^,]*\),.*\"error\":\(.*\)}$/\1 \2 \3/p" "$1"
}
# expect FILE NAME ROW: NAME's row is ROW.
expect() {
    [ "$(row "$1" "$2")" = "$3" ] || fail "$2 in $1: $(row "$1" "$2"), not $3:
$(cat "$1")"
}
never_printed() {
    for f in "$@"; do
        ! grep -q -e pw9 -e Zq81x -e cHc5 "$f" || fail "a password was printed in $f: $(cat "$f")"
    done
}

# Each entry its own password; East has none and says so, tried nothing.
"$cli" check --list "$list" --json >"$work/own.json" 2>"$work/own.err"
[ $? -eq 1 ] || fail "check with an entry without password did not fail"
expect "$work/own.json" North 'true "ok" null'
expect "$work/own.json" South 'true "ok" null'
expect "$work/own.json" East 'false null "no password"'
expect "$work/own.json" West 'true "ok" null'
[ ! -s "$work/own.err" ] || fail "standard error: $(cat "$work/own.err")"

# Another user (--user) does not get the entries' passwords.
"$cli" check --list "$list" --user ad2 --json >"$work/user.json" 2>"$work/user.err"
[ $? -eq 1 ] || fail "check as another user did not fail"
[ "$(grep -c '"error":"no password"' "$work/user.json")" -eq 4 ] \
    || fail "another user's rows: $(cat "$work/user.json")"

# The environment serves only the entry without a password of its own: with
# South's password there, North and West still log in with theirs and East
# is refused with it.
VISTREL_PASSWORD=Zq81x "$cli" check --list "$list" --json >"$work/env.json" 2>"$work/env.err"
[ $? -eq 1 ] || fail "check with a refusal did not fail"
expect "$work/env.json" North 'true "ok" null'
expect "$work/env.json" South 'true "ok" null'
expect "$work/env.json" West 'true "ok" null'
[ "$(row "$work/env.json" East | cut -d' ' -f1-2)" = 'true "refused"' ] \
    || fail "East with the environment's password: $(cat "$work/env.json")"

# Standard input the same way; with it every recorder answers: status 0.
echo pw9 | "$cli" check --list "$list" --password-stdin >"$work/table" 2>"$work/table.err" \
    || fail "check of a list whose every recorder logs in: $(cat "$work/table" "$work/table.err")"
[ "$(grep -c '  yes  *ok  ' "$work/table")" -eq 4 ] || fail "table: $(cat "$work/table")"

# No Secret Service: said once, and the environment's password serves all.
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus VISTREL_PASSWORD=pw9 \
    "$cli" check --list "$list" --json >"$work/none.json" 2>"$work/none.err"
[ $? -eq 1 ] || fail "check without keyring and South's password did not fail"
expect "$work/none.json" North 'true "ok" null'
expect "$work/none.json" East 'true "ok" null'
expect "$work/none.json" West 'true "ok" null'
[ "$(row "$work/none.json" South | cut -d' ' -f1-2)" = 'true "refused"' ] \
    || fail "South without the keyring: $(cat "$work/none.json")"
[ "$(wc -l <"$work/none.err")" -eq 1 ] \
    && grep -q '^vistrel-cli check: the Secret Service cannot be used (.*): using VISTREL_PASSWORD' \
        "$work/none.err" || fail "the lost Secret Service was not said once: $(cat "$work/none.err")"

never_printed "$work"/*.json "$work"/*.err "$work/table"
echo "ok"
