#!/usr/bin/env bash
# vistrel-cli check --list with a Secret Service that does not answer (an
# unlock prompt nobody answers; run through with_slow_keyring.sh): check
# gives it up after its time limit, says so once and logs in with
# VISTREL_PASSWORD.
# usage: cli_check_slow_keyring.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$recorder" --listen 127.0.0.1:0 --account-file /dev/stdin >"$work/rec.out" 2>"$work/rec.err" \
    <<<"ad:pw9" &
pid=$!
for _ in $(seq 100); do
    grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
[ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"

list=$work/Dvr.ini
head -c 50320 /dev/zero >"$list"
put() { printf "$2" | dd of="$list" bs=1 seek="$1" conv=notrunc status=none; }
u32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
put 0 "$(u32 $((0x13F6B126)))"
put 8 "$(u32 3)"
put 16 "Yard"
put 80 "127.0.0.1"
put 144 "$(u32 "$port")"
put 148 "ad"

start=$(date +%s)
VISTREL_PASSWORD=pw9 "$cli" check --list "$list" --json >"$work/out.json" 2>"$work/err" \
    || fail "check did not go on without the keyring: $(cat "$work/out.json" "$work/err")"
took=$(($(date +%s) - start))
[ "$took" -le 40 ] || fail "check waited $took s for the Secret Service"
grep -q '"name":"Yard","reachable":true,"login":"ok"' "$work/out.json" \
    || fail "row: $(cat "$work/out.json")"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'Secret Service cannot be used (no answer in 20 s)' \
    "$work/err" || fail "standard error: $(cat "$work/err")"
echo "ok"
