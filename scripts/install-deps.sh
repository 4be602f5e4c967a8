#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, with every command the scripts
# and tests call beyond Debian's essential set: recommended packages are left out, so each is
# named here. Idempotent: it asks apt only for what is missing and runs `apt-get update` at
# most once, and only then.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # the fuzz targets: clang 14 cannot compile libstdc++'s <expected>
  clang-16 libclang-rt-16-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  nlohmann-json3-dev libsimdjson-dev libtomlplusplus-dev libsqlite3-dev libicu-dev
  libhowardhinnant-date-dev libcli11-dev libbrotli-dev brotli
  libcurl4-openssl-dev libboost-dev libssl-dev openssl
  # credential store and its test service
  libsecret-1-dev gnome-keyring dbus dbus-x11 libsecret-tools libglib2.0-bin
  # window and web view, and the window tests (xvfb only recommends xauth, which
  # with-xvfb.sh needs for the server's cookie)
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth xdotool x11-utils
  # the X server's test and record extensions: the window tests release what an earlier
  # test left held and time the presses a window received, and the order-path benchmark
  # presses keys through the server itself
  libxtst-dev
  # the end-to-end runs read the page through the accessibility bus
  libatspi2.0-dev at-spi2-core
  # the page tests drive it headless
  chromium
  # the eye of the password's show/hide button
  fonts-symbola
  # Windows resource check
  binutils-mingw-w64-x86-64
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# node and npm run the page tests and the cross-checks. Debian's come only where no node is
# installed, so one from another source stays; Debian's node comes without npm.
if ! command -v node >/dev/null; then
  missing+=(nodejs npm)
elif ! command -v npm >/dev/null; then
  missing+=(npm)
fi

if ((${#missing[@]} > 0)); then
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm packages of the cross-check and front-end tests, exactly as the lockfile pins them;
# again whenever the lockfile is newer than the last install (npm ci writes the hidden one).
testing_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../testing" && pwd)"
if [[ -f "$testing_dir/package-lock.json" &&
      ! "$testing_dir/node_modules/.package-lock.json" -nt "$testing_dir/package-lock.json" ]]; then
  echo "install-deps: npm ci in $testing_dir"
  npm ci --prefix "$testing_dir" --no-audit --no-fund
fi
