#!/usr/bin/env bash
# Runs a command inside a private D-Bus session that has a real, unlocked gnome-keyring as
# its Secret Service. HOME, the data folder and the runtime folder are fresh, so the
# command never sees or changes the user's own keyring. The daemon is started and
# unlocked before the command runs: a daemon started later by D-Bus activation would be
# locked, and every store would fail.
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $(basename "$0") command [argument...]" >&2
  exit 2
fi

exec dbus-run-session -- bash -c '
  set -uo pipefail
  scratch=$(mktemp -d)
  trap "rm -rf \"\$scratch\"" EXIT
  mkdir -m 700 "$scratch/home" "$scratch/runtime"
  export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
  export KESTRUNE_KEYRING_SESSION=1
  if command -v gnome-keyring-daemon >/dev/null; then
    printf "%s" kestrune-test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null ||
      echo "with-keyring: gnome-keyring-daemon did not start" >&2
  fi
  "$@"
' with-keyring "$@"
