#!/usr/bin/env bash
# Runs a command inside a private D-Bus session that has a real, unlocked gnome-keyring as
# its Secret Service. HOME, the data folder and the runtime folder are fresh, and set before
# the bus starts, so neither the command nor anything the bus starts for it sees or changes
# the user's own keyring. The daemon is started and unlocked before the command runs, and
# the command runs only once that daemon serves the Secret Service: a daemon that D-Bus
# started later on demand would be locked, and every store would fail on a prompt.
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $(basename "$0") command [argument...]" >&2
  exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -m 700 "$scratch/home" "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_CACHE_HOME="$scratch/home/.cache"
export KESTRUNE_KEYRING_SESSION=1

dbus-run-session -- bash -c '
  set -uo pipefail
  secrets_served() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
  }
  if command -v gnome-keyring-daemon >/dev/null; then
    # The daemon returns once it has asked for the name, so one look tells whether it serves.
    for try in 1 2 3; do
      printf "%s" kestrune-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
      secrets_served && break
      echo "with-keyring: gnome-keyring-daemon did not serve the Secret Service (try $try of 3)" >&2
    done
    if ! secrets_served; then
      echo "with-keyring: no unlocked keyring, the command was not run" >&2
      exit 1
    fi
  fi
  "$@"
' with-keyring "$@"
