#!/usr/bin/env bash
# --json of info, recordings, settings get and titles get against the
# simulated recorder: each holds exactly what the plain output of the same
# command says, in the documented shape, with the recorder's texts (quotes,
# backslashes, control characters) escaped so that the line stays one valid
# JSON object; errors still go to standard error with status 1.
# usage: protocol_cli_json.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
source "$(dirname "$0")/recorder_rig.sh"
export VISTREL_PASSWORD=pw9

start_recorder --no-video --channels 8 --model 6004 --serial 'S"1\2' \
    --title 2='say "hi"\now' --title 3=$'bell\a'
at=127.0.0.1:$port
run() { "$cli" "$@" 2>"$work/err" || fail "$* exited $?: $(cat "$work/err")"; }

# text_to_json NUMBER_KEYS: "key: value" lines on standard input as the one
# JSON object --json must print (keys with _ for -, the named keys numbers).
text_to_json() {
    local numbers=" $1 " out="" key value
    while IFS= read -r line; do
        key=${line%%: *}
        value=${line#*: }
        key=${key//-/_}
        if [[ $numbers == *" $key "* ]]; then
            out+=",\"$key\":$value"
        else
            value=${value//\\/\\\\}
            value=${value//\"/\\\"}
            out+=",\"$key\":\"$value\""
        fi
    done
    echo "{${out#,}}"
}

# info: the plain output's keys and values, the numbers as numbers.
run info "$at" --user ad >"$work/info.txt"
run info "$at" --user ad --json >"$work/info.json"
expected=$(text_to_json "channels logo video_standard secondary_channel numbered_bodies audio_output_mode" <"$work/info.txt")
[ "$(cat "$work/info.json")" = "$expected" ] || fail "info --json:
$(cat "$work/info.json")
expected:
$expected"
grep -qF '"serial":"S\"1\\\\2"' "$work/info.json" || fail "serial: $(cat "$work/info.json")"

# settings get, all pages and one, after a set that leaves quotes and a
# backslash in a text.
printf 'pw9\nsecret\n' | run settings "$at" --user 9 --password-stdin set pppoe --mode on \
    --name 'x"y\z' >/dev/null
run settings "$at" --user 9 get >"$work/settings.txt"
run settings "$at" --user 9 get --json >"$work/settings.json"
expected=$(text_to_json "bitrate email_port email_check email_interval" <"$work/settings.txt")
[ "$(cat "$work/settings.json")" = "$expected" ] || fail "settings get --json:
$(cat "$work/settings.json")
expected:
$expected"
grep -qF '"pppoe_mode":"on","pppoe_name":"x\"y\\\\z","pppoe_password":"********"' \
    "$work/settings.json" || fail "pppoe: $(cat "$work/settings.json")"
run settings "$at" --user 9 get pppoe --json --show-passwords >"$work/pppoe.json"
[ "$(cat "$work/pppoe.json")" = '{"pppoe_mode":"on","pppoe_name":"x\"y\\\\z","pppoe_password":"secret"}' ] \
    || fail "settings get pppoe --json: $(cat "$work/pppoe.json")"

# titles get: sixteen texts, camera 1 first.
run titles "$at" --user 9 get --json >"$work/titles.json"
empty=$(printf ',""%.0s' $(seq 13))
[ "$(cat "$work/titles.json")" = "{\"titles\":[\"\",\"say \\\"hi\\\"\\\\\\\\now\",\"bell\\\\x07\"$empty]}" ] \
    || fail "titles get --json: $(cat "$work/titles.json")"

# recordings: the days of a month and the half hours of a day, as the plain
# lines say.
for asked in "--month 2026-12:month:days" "--day 2026-12-17:day:half_hours"; do
    IFS=: read -r option key list <<<"$asked"
    run recordings "$at" --user ad --channel 8 $option >"$work/rec.txt"
    run recordings "$at" --user ad --channel 8 $option --json >"$work/rec.json"
    items=$(sed 's/.*/"&"/' "$work/rec.txt" | paste -sd,)
    [ -n "$items" ] || fail "no recordings listed for $option"
    [ "$(cat "$work/rec.json")" = "{\"channel\":8,\"$key\":\"${option#* }\",\"$list\":[$items]}" ] \
        || fail "recordings $option --json: $(cat "$work/rec.json")"
done
# A month without recordings: an empty list, status 0.
run recordings "$at" --user ad --channel 1 --month 2001-01 --json >"$work/none.json"
[ "$(cat "$work/none.json")" = '{"channel":1,"month":"2001-01","days":[]}' ] \
    || fail "empty month: $(cat "$work/none.json")"

# Errors: text on standard error, nothing on standard output, status 1.
VISTREL_PASSWORD=wrong "$cli" info "$at" --user ad --json >"$work/bad.out" 2>"$work/bad.err"
[ $? -eq 1 ] || fail "a refused info --json did not exit 1"
[ ! -s "$work/bad.out" ] || fail "a refused info --json printed: $(cat "$work/bad.out")"
grep -q "^vistrel-cli info: " "$work/bad.err" || fail "no message: $(cat "$work/bad.err")"
"$cli" titles "$at" --user 9 save "$work/t.vdt" --json >/dev/null 2>&1
[ $? -eq 2 ] || fail "titles save --json was taken"
echo "ok"
