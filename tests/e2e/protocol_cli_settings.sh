#!/usr/bin/env bash
# vistrel-cli settings against a vistrel-recorder process that keeps its
# settings in a file: each set is confirmed and read back, survives a restart
# of the recorder, passwords stay masked and out of the recorder's log, an
# e-mail test is logged, and a text that does not fit is refused unsent.
# usage: protocol_cli_settings.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
recorder_pid=
stop_recorder() {
    if [ -n "$recorder_pid" ]; then kill "$recorder_pid" 2>/dev/null; wait "$recorder_pid" 2>/dev/null; fi
    recorder_pid=
}
cleanup() { stop_recorder; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_recorder() {
    "$recorder" --listen 127.0.0.1:0 --account ad:pw9 --account 9:pw9 --channels 4 --no-video \
        --settings "$work/settings" >"$work/rec.out" 2>>"$work/rec.err" &
    recorder_pid=$!
    for _ in $(seq 100); do
        grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
        sleep 0.05
    done
    port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
    [ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"
}
# Settings are the setup account's, as in the window.
settings() { VISTREL_PASSWORD=pw9 "$cli" settings "127.0.0.1:$port" --user 9 "$@"; }

start_recorder
# Any other account is refused before anything is read or sent.
for args in "get bitrate" "--show-passwords get pppoe" "set bitrate 5"; do
    # shellcheck disable=SC2086
    VISTREL_PASSWORD=pw9 "$cli" settings "127.0.0.1:$port" --user ad $args \
        >"$work/ad.out" 2>"$work/ad.err"
    status=$?
    [ "$status" = 2 ] || fail "account ad, $args: exit $status"
    [ ! -s "$work/ad.out" ] || fail "account ad, $args printed: $(cat "$work/ad.out")"
    grep -q 'account "ad" may not read or change' "$work/ad.err" \
        || fail "account ad, $args said: $(cat "$work/ad.err")"
done
# The levels are the window's: stored 9 at start is its "Level 10".
settings get bitrate >"$work/get.out" || fail "get bitrate exited $?"
[ "$(cat "$work/get.out")" = "bitrate: 10" ] || fail "bitrate at start: $(cat "$work/get.out")"
for level in 0 11 999; do
    settings set bitrate "$level" >/dev/null 2>"$work/level.err" && fail "set bitrate $level confirmed"
    grep -q "levels 1 to 10" "$work/level.err" || fail "set bitrate $level said: $(cat "$work/level.err")"
done

settings set bitrate 4 >/dev/null || fail "set bitrate was not confirmed"
echo Dial7pw | settings set pppoe --mode on --name dialer >/dev/null || fail "set pppoe"
echo Ddns7pw | settings set ddns --provider first --name guest1 --host cam.example.net \
    >/dev/null || fail "set ddns"
echo Mail7pw | settings set email --mode on --server smtp.example.org --port 587 \
    --name mailer --sender dvr@example.org --to a@example.org --to b@example.org \
    --subject Alarm --location Gate --check 1 --interval 15 >/dev/null || fail "set email"
settings email-test >/dev/null || fail "email-test was not confirmed"
grep -q "mail test requested: to a@example.org, b@example.org" "$work/rec.err" \
    || fail "no mail test in the recorder's log"

stop_recorder
start_recorder
settings get all >"$work/all.out" || fail "get all after a restart exited $?"
expected="bitrate: 4
pppoe-mode: on
pppoe-name: dialer
pppoe-password: ********
ddns-provider: first
ddns-name: guest1
ddns-password: ********
ddns-host: cam.example.net
email-mode: on
email-server: smtp.example.org
email-port: 587
email-name: mailer
email-password: ********
email-check: 1
email-sender: dvr@example.org
email-to-1: a@example.org
email-to-2: b@example.org
email-to-3: 
email-subject: Alarm
email-location: Gate
email-interval: 15"
[ "$(cat "$work/all.out")" = "$expected" ] || fail "settings after a restart:
$(cat "$work/all.out")"
settings --show-passwords get pppoe | grep -qx "pppoe-password: Dial7pw" \
    || fail "--show-passwords did not show the PPPoE password"

# A set with only some options keeps the others; the password can be kept.
settings set ddns --provider second --keep-password >/dev/null || fail "set ddns --keep-password"
settings --show-passwords get ddns >"$work/ddns.out"
grep -qx "ddns-provider: second" "$work/ddns.out" || fail "provider not changed"
grep -qx "ddns-password: Ddns7pw" "$work/ddns.out" || fail "password not kept"
grep -qx "ddns-host: cam.example.net" "$work/ddns.out" || fail "host not kept"

# A PPPoE name that does not fit is refused, and nothing changes.
long=$(printf 'n%.0s' $(seq 40))
if echo pw | settings set pppoe --mode on --name "$long" 2>"$work/long.err"; then
    fail "an over-long user name was accepted"
fi
grep -q "at most 31" "$work/long.err" || fail "no clear message: $(cat "$work/long.err")"
settings get pppoe | grep -qx "pppoe-name: dialer" || fail "a refused set changed the record"

grep -q "pw9\|Dial7pw\|Ddns7pw\|Mail7pw" "$work/rec.err" && fail "the recorder logged a password"
grep "protocol error: " "$work/rec.err" && fail "the client broke the protocol"
exit 0
