#!/usr/bin/env bash
# A recorder whose settings hold terminal controls: vistrel-cli settings get
# prints every text escaped, so an OSC title, a C1 CSI, a bidirectional
# override (U+202E) or a newline that would start a fake "ddns-password:" line
# never reaches the terminal as such.
# usage: protocol_cli_escape.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
recorder_pid=
cleanup() {
    [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A record of LENGTH bytes in hex with each TEXT (printf escapes) at its OFFSET.
record() {  # LENGTH [OFFSET TEXT]...
    local file="$work/record" length=$1
    shift
    head -c "$length" /dev/zero >"$file"
    while [ $# -ge 2 ]; do
        # shellcheck disable=SC2059
        printf "$2" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none
        shift 2
    done
    od -An -v -tx1 "$file" | tr -d ' \n'
}
ddns=$(record 116 2 '\x01' 4 '\x1b]0;owned\x07guest' 36 'pw' \
    68 'cam\nddns-password: leaked')
email=$(record 256 0 '\x14\x09' 2 '1\x00\xc2\x9b2Jsmtp.example.org\x00' 254 '\x00')
pppoe=$(record 68 0 '\x01' 4 '\xe2\x80\xaeevil\xe2\x80\xac')
printf '4 %s\n8 %s\n2 %s\n' "$ddns" "$email" "$pppoe" >"$work/settings"

"$recorder" --listen 127.0.0.1:0 --account 9:pw9 --channels 4 --no-video \
    --settings "$work/settings" >"$work/rec.out" 2>"$work/rec.err" &
recorder_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
    sleep 0.05
done
port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
[ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"

VISTREL_PASSWORD=pw9 "$cli" settings "127.0.0.1:$port" --user 9 get all --show-passwords \
    >"$work/out" 2>"$work/err" || fail "get all exited $?: $(cat "$work/err")"
# No control byte but the line ends, no C1 CSI and no bidirectional override.
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/out"; then fail "a control byte was printed"; fi
if LC_ALL=C grep -q $'\xc2\x9b' "$work/out"; then fail "a C1 CSI was printed"; fi
if LC_ALL=C grep -q $'\xe2\x80\xae' "$work/out"; then fail "U+202E was printed"; fi
[ "$(grep -c '^ddns-password:' "$work/out")" = 1 ] || fail "a fake line: $(cat "$work/out")"
grep -qxF 'ddns-name: \x1B]0;owned\x07guest' "$work/out" || fail "ddns-name: $(grep ddns-name "$work/out")"
grep -qxF 'ddns-host: cam\x0Addns-password: leaked' "$work/out" \
    || fail "ddns-host: $(grep ddns-host "$work/out")"
grep -qxF 'email-server: \xC2\x9B2Jsmtp.example.org' "$work/out" \
    || fail "email-server: $(grep email-server "$work/out")"
grep -qxF 'pppoe-name: \xE2\x80\xAEevil\xE2\x80\xAC' "$work/out" \
    || fail "pppoe-name: $(grep pppoe-name "$work/out")"
echo "cli escape: ok"
