#!/usr/bin/env bash
# Runs a test program in a private D-Bus session whose Secret Service answers
# each call only after DELAY_MS (a keyring prompt left open, then cancelled).
# Usage: with_slow_keyring.sh SERVICE_PROGRAM DELAY_MS TEST_PROGRAM [ARGS]
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  service=$1 delay=$2; shift 2
  QT_QPA_PLATFORM=offscreen "$service" "$delay" >"$HOME/service.out" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 100); do
    grep -q ready "$HOME/service.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -q ready "$HOME/service.out" || { echo "the slow Secret Service did not start" >&2; exit 1; }
  status=0
  "$@" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit $status' _ "$@"
