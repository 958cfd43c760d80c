#!/usr/bin/env bash
# vistrel-cli check over a fleet of simulated recorders: three of one
# vistrel-recorder --instances 3 process, one that refuses the password and
# one where nothing listens any more. The rows come in the order the
# recorders were named, each with the right reach, login and identity, and
# the exit status is 0 only when every recorder answered. The same recorders
# from a DVR list file, with its display names and user ids.
# usage: protocol_cli_check.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# start NAME ACCOUNT ARGS...: a recorder process whose "listening on" lines
# go to $work/NAME.out.
start() {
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

# --instances: one line each, distinct ports, each recorder its own serial.
start fleet ad:pw9 --instances 3 --channels 8
mapfile -t fleet < <(ports_of fleet)
[ "${#fleet[@]}" -eq 3 ] || fail "--instances 3 printed: $(cat "$work/fleet.out")"
[ "$(printf '%s\n' "${fleet[@]}" | sort -u | wc -l)" -eq 3 ] || fail "ports repeat: ${fleet[*]}"
for i in 1 2 3; do
    VISTREL_PASSWORD=pw9 "$cli" info "127.0.0.1:${fleet[i - 1]}" --user ad --json >"$work/info$i" \
        2>&1 || fail "info of instance $i: $(cat "$work/info$i")"
    grep -q "\"serial\":\"SIM-R$i\"" "$work/info$i" || fail "instance $i: $(cat "$work/info$i")"
done

start other ad:Zq81x --model 6004
wrong=$(ports_of other)
start gone ad:pw9 --no-video
down=$(ports_of gone)
kill "${pids[2]}"; wait "${pids[2]}" 2>/dev/null

# The clock and the times taken vary; the rest of each row is fixed.
stable() {
    sed -E -e 's/"recorder_time":"[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"/"recorder_time":T/' \
        -e 's/"offset_s":-?[0-9]+/"offset_s":N/' -e 's/"took_ms":[0-9]+/"took_ms":N/' \
        -e 's/"error":"[^"]*"/"error":E/' "$1"
}
targets=("127.0.0.1:${fleet[0]}" "127.0.0.1:$wrong" "127.0.0.1:${fleet[1]}" "127.0.0.1:$down"
    "127.0.0.1:${fleet[2]}")
VISTREL_PASSWORD=pw9 "$cli" check "${targets[@]}" --user ad --json >"$work/check.json" \
    2>"$work/check.err"
status=$?
[ "$status" -eq 1 ] || fail "check over a fleet with failures exited $status"
ok() {
    echo "{\"recorder\":\"127.0.0.1:$1\",\"name\":\"$2\",\"reachable\":true,\"login\":\"ok\",\"channels\":8,\"model\":\"7104\",\"recorder_time\":T,\"offset_s\":N,\"took_ms\":N,\"answered\":true,\"error\":null}"
}
expected="$(ok "${fleet[0]}" "")
{\"recorder\":\"127.0.0.1:$wrong\",\"name\":\"\",\"reachable\":true,\"login\":\"refused\",\"channels\":null,\"model\":null,\"recorder_time\":null,\"offset_s\":null,\"took_ms\":N,\"answered\":false,\"error\":E}
$(ok "${fleet[1]}" "")
{\"recorder\":\"127.0.0.1:$down\",\"name\":\"\",\"reachable\":false,\"login\":null,\"channels\":null,\"model\":null,\"recorder_time\":null,\"offset_s\":null,\"took_ms\":N,\"answered\":false,\"error\":E}
$(ok "${fleet[2]}" "")"
[ "$(stable "$work/check.json")" = "$expected" ] || fail "rows:
$(cat "$work/check.json")"
grep -q '"error":"[^"]*check the user id and password"' "$work/check.json" \
    || fail "the refusal does not say why: $(cat "$work/check.json")"
grep -q '"error":"cannot reach the recorder at ' "$work/check.json" \
    || fail "the down recorder does not say why: $(cat "$work/check.json")"
[ ! -s "$work/check.err" ] || fail "--json wrote to standard error: $(cat "$work/check.err")"
# The recorder's clock is this machine's: the offset is small.
while read -r offset; do
    [ "${offset#-}" -le 2 ] || fail "offset $offset s from a recorder on this machine"
done < <(sed -n 's/.*"offset_s":\(-\?[0-9]\+\).*/\1/p' "$work/check.json")

# The table: one row per recorder, the problems on standard error.
echo pw9 | "$cli" check "${targets[@]}" --user ad --password-stdin >"$work/table" 2>"$work/table.err"
[ $? -eq 1 ] || fail "the table's check did not fail"
[ "$(wc -l <"$work/table")" -eq 6 ] || fail "table: $(cat "$work/table")"
grep -q "^127.0.0.1:$wrong  *yes  *refused " "$work/table" || fail "table: $(cat "$work/table")"
grep -q "^127.0.0.1:$down  *no  *- " "$work/table" || fail "table: $(cat "$work/table")"
[ "$(grep -c "^vistrel-cli check: 127.0.0.1:" "$work/table.err")" -eq 2 ] \
    || fail "problems: $(cat "$work/table.err")"

# Every recorder answers: status 0.
VISTREL_PASSWORD=pw9 "$cli" check "127.0.0.1:${fleet[0]}" "127.0.0.1:${fleet[2]}" --user ad \
    >"$work/good" 2>&1 || fail "check of answering recorders: $(cat "$work/good")"

# A DVR list: display names and user ids from the file (which keeps no
# passwords).
list=$work/Dvr.ini
head -c 50320 /dev/zero >"$list"
put() { printf "$2" | dd of="$list" bs=1 seek="$1" conv=notrunc status=none; }
u32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
put 0 "$(u32 $((0x13F6B126)))"
put 8 "$(u32 4)"
entry() {  # entry INDEX NAME PORT USER
    local at=$((12 + $1 * 392))
    put $((at + 4)) "$2"
    put $((at + 68)) "127.0.0.1"
    put $((at + 132)) "$(u32 "$3")"
    put $((at + 136)) "$4"
}
entry 0 "Shop \"north\"" "${fleet[1]}" ad
entry 1 "Shop south" "$wrong" ad
# With no Secret Service (a session bus that leads nowhere) the environment's
# password serves them, and that is said once on standard error.
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus VISTREL_PASSWORD=pw9 \
    "$cli" check --list "$list" --json >"$work/list.json" 2>"$work/list.err"
[ $? -eq 1 ] || fail "check --list with a refusing recorder did not fail"
[ "$(grep -c 'Secret Service' "$work/list.err")" -eq 1 ] && [ "$(wc -l <"$work/list.err")" -eq 1 ] \
    || fail "the missing Secret Service: $(cat "$work/list.err")"
expected="$(ok "${fleet[1]}" 'Shop \"north\"')"
[ "$(stable "$work/list.json" | head -1)" = "$expected" ] || fail "list rows: $(cat "$work/list.json")"
grep -q '"name":"Shop south","reachable":true,"login":"refused"' "$work/list.json" \
    || fail "list rows: $(cat "$work/list.json")"

# Usage mistakes: status 2, nothing connected to.
for args in "" "--list $list 127.0.0.1:${fleet[0]}" "127.0.0.1:${fleet[0]}" "--list $work/none"; do
    VISTREL_PASSWORD=pw9 "$cli" check $args --json >/dev/null 2>&1
    [ $? -eq 2 ] || fail "check $args did not exit 2"
done
echo "ok"
