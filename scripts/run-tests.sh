#!/usr/bin/env bash
# Runs every test of a built tree. Most suites run directly; the suites that need a
# service run inside the script that provides it: `keyring` and `trading_commands` (whose
# settings cases store a login) inside a private D-Bus session with an unlocked
# gnome-keyring, one test at a time since they share its entries; `shell` and `startup` on
# a private X server; `e2e`, the real program against the fake platform, on a private X
# server with a keyring of its own, one test at a time. Every suite is part of the build: a
# run that finds no tests fails.
#
# The page's tests (headless Chromium, no display) run beside the one-at-a-time suites, one
# file per core, and their output follows once both are done. They yield the processor to
# those suites, which are the longer chain. On a busy machine each browser needs a core: more
# files at once would only stretch every one of them towards its time limit.
set -uo pipefail
build_dir=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
status=0

run() {
  echo "== $*"
  "$@" || status=1
}

run ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" \
  -LE '^(keyring|trading_commands|shell|startup|e2e|page)$'

page_log=$(mktemp)
e2e_stalls=$(mktemp)
trap 'rm -f "$page_log" "$e2e_stalls"' EXIT
run_page_tests() {
  echo "== $*"
  "$@"
}
run_page_tests nice -n 10 ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" -L '^page$' \
  >"$page_log" 2>&1 &
page_pid=$!

if [[ -x "$here/with-keyring.sh" ]]; then
  run "$here/with-keyring.sh" ctest --test-dir "$build_dir" --output-on-failure -L '^(keyring|trading_commands)$' --no-tests=error
fi
if [[ -x "$here/with-xvfb.sh" ]]; then
  run "$here/with-xvfb.sh" ctest --test-dir "$build_dir" --output-on-failure -L '^(shell|startup)$' --no-tests=error
fi
# A fault that stalls every end-to-end test would take a hang limit in each, over an hour:
# the tests count the waits that ran out theirs in this file, and after a few the waits of
# the tests still to run give up at once.
if [[ -x "$here/with-xvfb.sh" && -x "$here/with-keyring.sh" ]]; then
  run env KESTRUNE_E2E_STALLS="$e2e_stalls" "$here/with-xvfb.sh" "$here/with-keyring.sh" \
    ctest --test-dir "$build_dir" --output-on-failure -L '^e2e$' --no-tests=error
fi

wait "$page_pid" || status=1
cat "$page_log"
exit $status
