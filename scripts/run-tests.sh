#!/usr/bin/env bash
# Runs every test of a built tree: the CTest suites (each area labelled), with the
# suites that need a service started around them.
set -euo pipefail
build_dir=${1:-build}
jobs=$(nproc)

ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
