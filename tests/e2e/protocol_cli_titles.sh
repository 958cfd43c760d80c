#!/usr/bin/env bash
# vistrel-cli titles against the simulated recorder: a title set through the
# command line is kept by the recorder, read back, shown in its pictures and
# saved and loaded through a title file, with no protocol error.
# usage: protocol_cli_titles.sh VISTREL_CLI VISTREL_RECORDER
set -u
cli=$1
recorder=$2
. "$(dirname "$0")/recorder_rig.sh"
start_recorder --channels 4
# Titles are the setup account's, as in the window.
run() { VISTREL_PASSWORD=pw9 "$cli" "$1" "127.0.0.1:$port" --user 9 "${@:2}"; }

run snapshot --channel 3 --out "$work/before.png" >/dev/null 2>&1 || fail "snapshot before"
run titles set 3 "Back door" >"$work/set.out" 2>"$work/set.err" || fail "set: $(cat "$work/set.err")"
run titles get >"$work/get.out" 2>"$work/get.err" || fail "get: $(cat "$work/get.err")"
grep -qx '3: Back door' "$work/get.out" || fail "title not read back: $(cat "$work/get.out")"
[ "$(wc -l <"$work/get.out")" -eq 16 ] || fail "not sixteen lines: $(cat "$work/get.out")"
grep -q 'cut' "$work/set.err" && fail "a short title said to be cut: $(cat "$work/set.err")"

# A title wider than the picture's room is set, and said to be shown cut.
run titles set 2 "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" >/dev/null 2>"$work/wide.err" ||
    fail "wide set: $(cat "$work/wide.err")"
grep -q 'title of camera 2 is wider .* shows it cut' "$work/wide.err" ||
    fail "a wide title cut silently: $(cat "$work/wide.err")"

# The picture's title area changed: the two snapshots differ.
run snapshot --channel 3 --out "$work/after.png" >/dev/null 2>&1 || fail "snapshot after"
cmp -s "$work/before.png" "$work/after.png" && fail "the title does not show in the picture"

# Saved, changed, loaded back: the saved title returns.
run titles save "$work/titles.vdt" >/dev/null 2>"$work/save.err" || fail "save: $(cat "$work/save.err")"
run titles set 3 "Garage" >/dev/null 2>&1 || fail "second set"
run titles load "$work/titles.vdt" >/dev/null 2>"$work/load.err" || fail "load: $(cat "$work/load.err")"
run titles get >"$work/get2.out" 2>/dev/null || fail "get after load"
grep -qx '3: Back door' "$work/get2.out" || fail "loaded title not kept: $(cat "$work/get2.out")"

# A file that is not a title file is refused with a reason.
echo "not titles" >"$work/bad.vdt"
run titles load "$work/bad.vdt" >/dev/null 2>"$work/bad.err" && fail "a bad file was loaded"
[ -s "$work/bad.err" ] || fail "a bad file without a reason"

grep -q 'protocol error' "$work/rec.out" "$work/rec.err" && fail "protocol errors: $(grep 'protocol error' "$work/rec.out" "$work/rec.err")"
echo "titles: set, read back, shown, saved and loaded"
