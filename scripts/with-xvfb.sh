#!/usr/bin/env bash
# Runs a command on a private X server inside a private D-Bus session, for the tests that
# open real windows: nothing reaches the user's display or session bus, and only holders of
# the server's cookie may connect. Xvfb takes a free display itself and names it (-displayfd),
# so servers started side by side never share one. Held keys do not repeat: a key that a busy
# machine holds a little long types once (a test that holds one on purpose turns repeating on
# around it). The server never resets between tests: a test window opened while it reset
# after the last one closed was refused ("Cannot open the display"); so each window test
# starts by putting back what an earlier one left held or set (testing/test_display). The
# server ends with the command, whose exit status this passes on.
# Usage: with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

if [[ -z ${KESTRUNE_XVFB_BUS:-} ]] && command -v dbus-run-session >/dev/null; then
  KESTRUNE_XVFB_BUS=1 exec dbus-run-session -- "$BASH" "$0" "$@"
fi
unset KESTRUNE_XVFB_BUS

# No accessibility bus: GTK would otherwise look for one and warn.
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY

scratch=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
xvfb_pid=
stop_server() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server takes every cookie of its file, whatever display the entry names; clients look
# one up by their display, added once the server has named it.
export XAUTHORITY="$scratch/Xauthority"
cookie=$(mcookie)
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
# Xvfb names its display on a pipe of our own: the line, or its end when Xvfb ends first.
mkfifo "$scratch/displayfd"
Xvfb -displayfd 1 -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp -r -noreset \
  >"$scratch/displayfd" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
exec {named}<"$scratch/displayfd"
display=
named_status=0
read -r -t 60 -u "$named" display || named_status=$?
exec {named}<&-
if [[ ! $display =~ ^[0-9]+$ ]]; then
  # read ends above 128 on its time limit; otherwise Xvfb closed the pipe by ending.
  if ((named_status > 128)); then
    echo "with-xvfb: Xvfb named no display within 60 s; it wrote:" >&2
  else
    xvfb_status=0
    wait "$xvfb_pid" || xvfb_status=$?
    xvfb_pid=
    echo "with-xvfb: Xvfb ended with status $xvfb_status before it named a display; it wrote:" >&2
  fi
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie"
export DISPLAY=":$display"

status=0
"$@" || status=$?
exit "$status"
