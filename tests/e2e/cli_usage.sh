#!/usr/bin/env bash
# The programs' usage texts: --help of every vistrel-cli command and of
# vistrel-recorder goes to standard output with status 0; a mistake names
# what is wrong (an unknown option as unknown, a missing value as missing,
# an empty password line as empty) on standard error with status 2 or 1.
# usage: cli_usage.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --help, first or among other arguments: the command's own usage, nothing
# connected to (nothing listens on port 1).
for cmd in info snapshot settings recordings backup listen titles render-skin version; do
    for args in "--help" "-h" "127.0.0.1:1 --user ad --help"; do
        # shellcheck disable=SC2086
        "$cli" $cmd $args >"$work/out" 2>"$work/err"
        status=$?
        [ "$status" -eq 0 ] || fail "$cmd $args exited $status: $(cat "$work/err")"
        grep -q "^usage: vistrel-cli $cmd" "$work/out" || fail "$cmd $args printed: $(cat "$work/out")"
        [ -s "$work/err" ] && fail "$cmd $args wrote to standard error: $(cat "$work/err")"
    done
done
"$cli" --help >"$work/out" 2>/dev/null || fail "vistrel-cli --help failed"
grep -q "^usage: vistrel-cli COMMAND" "$work/out" || fail "vistrel-cli --help printed: $(cat "$work/out")"

# Mistakes: the status and the words that name them.
check() {
    local want_status=$1 want_text=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err" </dev/null
    local status=$?
    [ "$status" -eq "$want_status" ] || fail "$* exited $status, not $want_status: $(cat "$work/err")"
    grep -qF -- "$want_text" "$work/err" || fail "$*: no \"$want_text\" in: $(cat "$work/err")"
}
check 2 "unknown option: --bogus" "$cli" info 127.0.0.1:1 --user ad --bogus
check 2 "unexpected argument: extra" "$cli" info 127.0.0.1:1 extra --user ad
check 2 "--user needs a value" "$cli" info 127.0.0.1:1 --user
check 2 "--channel needs a value" "$cli" snapshot 127.0.0.1:1 --user ad --out x.png --channel
check 2 "unknown option: --bogus" "$cli" snapshot 127.0.0.1:1 --user ad --bogus
check 2 "unknown option: --bogus" "$cli" listen 127.0.0.1:1 --user ad --bogus
check 2 "unknown option: --bogus" "$cli" recordings 127.0.0.1:1 --user ad --bogus
check 2 "unknown option: --bogus" "$cli" settings 127.0.0.1:1 --user ad --bogus
check 2 "unknown option: --bogus" "$cli" titles 127.0.0.1:1 --user ad --bogus
backup=("$cli" backup 127.0.0.1:1 --user ad --channel 1 --from "2024-05-06 10:00:00"
    --to "2024-05-06 10:01:00")
check 2 "unknown option: --bogus" "${backup[@]}" --bogus
check 2 "--out-dir needs a value" "${backup[@]}" --out-dir
check 2 "--watermark-key: P and Q must be two different primes" "${backup[@]}" --watermark-key 4,9,7
check 2 "VISTREL_WATERMARK_KEY: expected P,Q,E" env VISTREL_WATERMARK_KEY=251 "${backup[@]}"
check 2 "--to must be after --from" "$cli" backup 127.0.0.1:1 --user ad --channel 1 \
    --from "2024-05-06 10:00:00" --to "2024-05-06 09:00:00"
# A value refused by its option, an option last without its value, and a
# second word where a command takes one: each command's own words.
while IFS='|' read -r want args; do
    # shellcheck disable=SC2086
    check 2 "$want" "$cli" $args
done <<'EOF'
--channel takes 1 to 16|snapshot 127.0.0.1:1 --user ad --out x.png --channel 17
--split takes 4, 9 or 16|snapshot 127.0.0.1:1 --user ad --out x.png --split 5
--seconds takes 1 to 3600|listen 127.0.0.1:1 --user ad --channel 1 --seconds 0
not a month YYYY-MM (2000 to 2099): 2024-13|recordings 127.0.0.1:1 --user ad --channel 1 --month 2024-13
--day needs a value|recordings 127.0.0.1:1 --user ad --channel 1 --day
--list needs a value|check --list
not HOST:PORT: 127.0.0.1:0|check 127.0.0.1:1 127.0.0.1:0 --user ad
--font needs a value|titles 127.0.0.1:1 --user ad --font
--ratio is 10 to 100|titles 127.0.0.1:1 --user ad set 1 x --ratio 9
--json goes with get|titles 127.0.0.1:1 --user ad --json load f
--user needs a value|settings 127.0.0.1:1 --user
unexpected argument: 127.0.0.1:2|snapshot 127.0.0.1:1 127.0.0.1:2 --user ad
--at needs a value|render-skin skin.yuv2 --out x.png --at
EOF
# A point render-skin cannot read: the usage alone.
check 2 "usage: vistrel-cli render-skin" "$cli" render-skin skin.yuv2 --out x.png --hover 1
check 2 "unknown option: --bogus" "$cli" render-skin skin.yuv2 --out x.png --bogus
check 2 "unknown command: frobnicate" "$cli" frobnicate
check 2 "unknown option: --bogus" "$cli" --bogus
check 2 "unknown option: --bogus" "$recorder" --bogus
check 2 "unknown option: --bogus" "$recorder" --listen 127.0.0.1:0 --bogus
check 2 "--channels needs a value" "$recorder" --channels

# HOST:PORT takes a port of plain digits only: a sign, a blank or a leading
# zero is a mistake, not a port.
for address in "127.0.0.1:+80" "127.0.0.1: 80" "127.0.0.1:080" "127.0.0.1:0" "127.0.0.1:65536" \
    "127.0.0.1:80x" "127.0.0.1:" ":80" "127.0.0.1:123456"; do
    check 2 "not HOST:PORT: $address" "$cli" info "$address" --user ad
done
# A bitrate level beyond the list is refused before anything is sent, never cut.
for level in 99999999999 4294967300 11 0 -1; do
    check 2 "the recorder offers bitrate levels 1 to 10" "$cli" settings 127.0.0.1:1 --user ad set bitrate "$level"
done

# An empty password line is named as such, not as a missing option.
echo "" | "$cli" info 127.0.0.1:1 --user ad --password-stdin >/dev/null 2>"$work/err"
[ $? -eq 1 ] || fail "an empty password line did not fail with 1"
grep -q "the password read from standard input is empty" "$work/err" \
    || fail "empty password line: $(cat "$work/err")"
"$cli" info 127.0.0.1:1 --user ad --password-stdin </dev/null >/dev/null 2>"$work/err"
grep -q "the password read from standard input is empty" "$work/err" \
    || fail "no password line: $(cat "$work/err")"

"$recorder" --help >"$work/out" 2>"$work/err" || fail "vistrel-recorder --help exited $?"
grep -q "^usage: vistrel-recorder" "$work/out" || fail "vistrel-recorder --help printed: $(cat "$work/out")"
[ -s "$work/err" ] && fail "vistrel-recorder --help wrote to standard error"
echo "cli usage: ok"
