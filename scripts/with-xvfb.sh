#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb on a free display) inside a private D-Bus
# session, for the tests that open real windows: nothing reaches the user's display or
# session bus. Usage: with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

# No accessibility bus: GTK would otherwise look for one and warn.
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
if command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- "${xvfb[@]}" "$@"
fi
exec "${xvfb[@]}" "$@"
