#!/usr/bin/env bash
# Starts the program against the fake dxTrade platform with its demo market, so it can be
# tried without a broker account. Everything lives in a throw-away folder (configuration,
# orders.db) and a private keyring; closing the window stops the fake and removes both.
# Usage: demo.sh [BUILD_DIR] [PROGRAM OPTION...]
set -euo pipefail

build_dir=${1:-build}
shift $(($# > 0 ? 1 : 0))
here=$(cd "$(dirname "$0")" && pwd)
gui="$build_dir/gui/kestrune-gui"
fake="$build_dir/testing/fake_dxtrade/fake-dxtrade"
# The fake's login, moved into the private keyring at the program's start.
demo_user=demo
demo_password=demo-password

for program in "$gui" "$fake"; do
  if [[ ! -x $program ]]; then
    echo "demo: $program is missing; build first (make demo)" >&2
    exit 1
  fi
done

demo_dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-demo.XXXXXX")
fake_pid=
program_pid=
cleanup() {
  # The program runs in a process group of its own (its D-Bus session and keyring with it).
  if [[ -n $program_pid ]]; then
    kill -TERM -- "-$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [[ -n $fake_pid ]]; then
    kill "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
  fi
  rm -rf "$demo_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Port 0: the fake takes a free port and names it on its first line. The file is there before
# the fake starts, so it is read empty until then.
: >"$demo_dir/fake.out"
"$fake" --port 0 --market --username "$demo_user" --password "$demo_password" >"$demo_dir/fake.out" &
fake_pid=$!
start_limit=60
start_deadline=$((SECONDS + start_limit))
while :; do
  base_url=$(sed -n 's/^fake-dxtrade listening on \(http:[^ ]*\).*/\1/p' "$demo_dir/fake.out")
  [[ -n $base_url ]] && break
  if ! kill -0 "$fake_pid" 2>/dev/null; then
    echo "demo: the fake dxTrade platform ended before it named its address; it wrote:" >&2
    cat "$demo_dir/fake.out" >&2
    exit 1
  fi
  if ((SECONDS >= start_deadline)); then
    echo "demo: the fake dxTrade platform named no address within $start_limit s" >&2
    exit 1
  fi
  sleep 0.1
done

mkdir -m 700 "$demo_dir/kestrune"
cat >"$demo_dir/kestrune/config.toml" <<TOML
[broker]
broker_type = "dxtrade"
base_url = "$base_url"
username = "$demo_user"
password = "$demo_password"

[account]
allow_live = false
TOML

echo "demo: fake dxTrade platform at $base_url; press Connect in the window"
# APPDATA would take precedence over XDG_CONFIG_HOME. The private D-Bus session has no
# accessibility bus of the desktop's; one started there leaves the page without answers.
# In the background and in a group of its own, so that INT and TERM reach the traps at once.
set -m
"$here/with-keyring.sh" env -u APPDATA NO_AT_BRIDGE=1 XDG_CONFIG_HOME="$demo_dir" "$gui" "$@" &
program_pid=$!
set +m
status=0
wait "$program_pid" || status=$?
exit "$status"
