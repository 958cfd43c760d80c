# Sourced by the command-line e2e scripts: a work folder removed at exit, a
# fail() that ends the script, and start_recorder ARGS..., which starts the
# simulated recorder ($recorder) on a free loopback port with the accounts
# ad:pw9 and the setup account 9:pw9 (from a file, never the command line)
# and sets $port; stop_recorder
# stops it again.
work=$(mktemp -d)
recorder_pid=
cleanup() {
    if [ -n "$recorder_pid" ]; then kill "$recorder_pid" 2>/dev/null; wait "$recorder_pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_recorder() {
    "$recorder" --listen 127.0.0.1:0 --account-file /dev/stdin "$@" >"$work/rec.out" \
        2>"$work/rec.err" <<<"ad:pw9
9:pw9" &
    recorder_pid=$!
    for _ in $(seq 100); do
        grep -q '^listening on ' "$work/rec.out" 2>/dev/null && break
        sleep 0.05
    done
    port=$(sed -n '1s/^listening on .*:\([0-9]*\)$/\1/p' "$work/rec.out")
    [ -n "$port" ] || fail "the recorder did not start: $(cat "$work/rec.err")"
}

stop_recorder() {
    kill "$recorder_pid" 2>/dev/null
    wait "$recorder_pid" 2>/dev/null
    recorder_pid=
}
