#!/usr/bin/env bash
# Runs a program in a private D-Bus session with a GNOME Keyring of its own,
# unlocked, in a throw-away home folder: a real Secret Service for the tests.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  # The daemon reads the login keyring password from standard input, creates
  # that keyring and unlocks it; it ends when the session bus ends.
  eval "$(printf "test-password" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  exec "$@"' _ "$@"
