#!/usr/bin/env bash
# vistrel-cli against a vistrel-recorder with one fault each: a non-zero exit,
# a message that says what happened, nothing on standard output and no
# picture file. The cases run side by side, each with its own recorder.
# usage: protocol_cli_faults.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# fault | command | part of the message
cases=(
    "close-mid-answer|info|after an answer that was not a valid login answer: an answer cut short"
    "stall|info|no valid answer to the login from 127.0.0.1:PORT in 15 s: nothing received"
    "garbage|info|1.2 KB received that is not an HTTP answer"
    "status|snapshot|\"HTTP/1.1 503 Service Unavailable\""
    "bad-checksum|snapshot|did not complete the session in 15 s: check sums wrong in"
    "wrong-session|info|answers arrive but none is for our session"
    "channels:17|info|channel count this client cannot show: 17 (4, 8 or 16 expected)"
    "channels:-1|snapshot|channel count this client cannot show: -1 (4, 8 or 16 expected)"
)

run_case() {  # index fault command says
    local dir="$work/$1" fault=$2 command=$3 says=$4
    mkdir -p "$dir"
    "$recorder" --listen 127.0.0.1:0 --account-file "$work/accounts" --channels 4 --no-video \
        --fault "$fault" >"$dir/rec.out" 2>"$dir/rec.err" &
    local rec=$!
    for _ in $(seq 100); do
        grep -q '^listening on ' "$dir/rec.out" 2>/dev/null && break
        sleep 0.05
    done
    local port
    port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$dir/rec.out")
    says=${says//PORT/$port}
    local args=(info "127.0.0.1:$port" --user ad)
    [ "$command" = snapshot ] && args=(snapshot "127.0.0.1:$port" --user ad --channel 1 --out "$dir/pic.png")
    VISTREL_PASSWORD=pw9 timeout 60 "$cli" "${args[@]}" >"$dir/cli.out" 2>"$dir/cli.err"
    local status=$?
    kill "$rec"; wait "$rec" 2>/dev/null
    local problem=
    [ "$status" = 1 ] || problem="exit status $status"
    grep -qF -- "$says" "$dir/cli.err" || problem="$problem; message: $(cat "$dir/cli.err")"
    [ -s "$dir/cli.out" ] && problem="$problem; printed: $(cat "$dir/cli.out")"
    [ -e "$dir/pic.png" ] && problem="$problem; wrote a picture"
    grep -q "pw9" "$dir/rec.err" && problem="$problem; the recorder logged the password"
    if [ -n "$problem" ]; then echo "FAIL --fault $fault ($command): $problem" >"$dir/result"; fi
}

echo "ad:pw9" >"$work/accounts"
for i in "${!cases[@]}"; do
    IFS='|' read -r fault command says <<<"${cases[$i]}"
    run_case "$i" "$fault" "$command" "$says" &
    pids+=($!)
done
wait "${pids[@]}"
pids=()
failed=0
for i in "${!cases[@]}"; do
    if [ -e "$work/$i/result" ]; then cat "$work/$i/result" >&2; failed=1; fi
done
[ "$failed" = 0 ] && echo "ok"
exit "$failed"
