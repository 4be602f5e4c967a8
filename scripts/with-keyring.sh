#!/usr/bin/env bash
# Runs a command inside a private D-Bus session that has a real, unlocked gnome-keyring as
# its Secret Service. HOME, the data folder and the runtime folder are fresh, and set before
# the bus starts, so neither the command nor anything the bus starts for it sees or changes
# the user's own keyring. The daemon is started and unlocked before the command runs, and
# the command runs only once that daemon serves the Secret Service: one that D-Bus started
# on demand would be locked, and every store would fail on a prompt.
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
  if command -v gnome-keyring-daemon >/dev/null; then
    if ! printf "%s" kestrune-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null; then
      echo "with-keyring: gnome-keyring-daemon did not start" >&2
      exit 1
    fi
    # The daemon returns before it takes the Secret Service name; on a busy machine the
    # command would otherwise reach the bus first. Waiting does not start one on demand.
    if ! gdbus wait --session --timeout 60 org.freedesktop.secrets; then
      echo "with-keyring: gnome-keyring-daemon did not serve the Secret Service within 60 s" >&2
      exit 1
    fi
  fi
  "$@"
' with-keyring "$@"
