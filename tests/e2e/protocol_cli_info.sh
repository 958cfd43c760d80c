#!/usr/bin/env bash
# vistrel-cli info against a vistrel-recorder process: the recorder's identity
# with the right password, a clear refusal with a wrong one, a clear failure
# when nothing listens.
# usage: protocol_cli_info.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
recorder_pid=
cleanup() {
    if [ -n "$recorder_pid" ]; then kill "$recorder_pid" 2>/dev/null; wait "$recorder_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$recorder" --listen 127.0.0.1:0 --account ad:pw9 --channels 16 --logo 3 --model 6004 \
    --os 2.0_T --serial S77 --board REV:9 --video-standard 30 --mach-numbered 2 \
    --mach-audio-mode 1 --no-video >"$work/rec.out" 2>"$work/rec.err" &
recorder_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
[ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"
grep -q "warning: a password given with --account can be read" "$work/rec.err" \
    || fail "no warning about --account: $(cat "$work/rec.err")"

VISTREL_PASSWORD=pw9 "$cli" info "127.0.0.1:$port" --user ad >"$work/info.out" 2>"$work/info.err" \
    || fail "info exited $? : $(cat "$work/info.err")"
expected="channels: 16
logo: 3
os: 2.0_T
serial: S77
board: REV:9
model: 6004
video-standard: 30
secondary-channel: 0
numbered-bodies: 2
audio-output-mode: 1"
[ "$(cat "$work/info.out")" = "$expected" ] || fail "unexpected report:
$(cat "$work/info.out")"

# The password from standard input, and a wrong one.
echo pw9 | "$cli" info "127.0.0.1:$port" --user ad --password-stdin >/dev/null 2>&1 \
    || fail "--password-stdin did not log in"
if echo Zq81x | "$cli" info "127.0.0.1:$port" --user ad --password-stdin >"$work/bad.out" 2>"$work/bad.err"; then
    fail "a wrong password was accepted"
fi
grep -q "closed the connection during login: check the user id and password" "$work/bad.err" || fail "no clear message: $(cat "$work/bad.err")"
[ ! -s "$work/bad.out" ] || fail "a refused login printed a report"
grep -q "pw9\|Zq81x" "$work/rec.err" && fail "the recorder logged a password"
grep "protocol error: " "$work/rec.err" && fail "the client broke the protocol"

# Identity texts that would steer the terminal are shown escaped.
"$recorder" --listen 127.0.0.1:0 --account ad:pw9 --no-video --os $'\e[2J\e]0;owned\a' \
    --serial $'S\r\nmodel: 9' --board $'R\xff' >"$work/rec2.out" 2>/dev/null &
hostile_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on ' "$work/rec2.out" 2>/dev/null && break
    sleep 0.05
done
port2=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec2.out")
VISTREL_PASSWORD=pw9 "$cli" info "127.0.0.1:$port2" --user ad >"$work/hostile.out" 2>&1
kill "$hostile_pid"; wait "$hostile_pid" 2>/dev/null
grep -qF 'os: \x1B[2J\x1B]0;owned\x07' "$work/hostile.out" || fail "os not escaped: $(cat -v "$work/hostile.out")"
grep -qF 'serial: S\x0D\x0Amodel: 9' "$work/hostile.out" || fail "serial not escaped: $(cat -v "$work/hostile.out")"
grep -qF 'board: R\xFF' "$work/hostile.out" || fail "board not escaped: $(cat -v "$work/hostile.out")"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$work/hostile.out" && fail "control characters reached the terminal"

# Nothing listening any more.
kill "$recorder_pid"; wait "$recorder_pid" 2>/dev/null; recorder_pid=
if VISTREL_PASSWORD=pw9 "$cli" info "127.0.0.1:$port" --user ad 2>"$work/gone.err"; then
    fail "info succeeded without a recorder"
fi
grep -q "cannot reach" "$work/gone.err" || fail "no clear message: $(cat "$work/gone.err")"
echo "ok"
