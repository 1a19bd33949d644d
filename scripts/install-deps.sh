#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
#   scripts/install-deps.sh [--packaging]   with --packaging, also what building and checking
#                                           the Debian package needs
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libgtk2.0-dev libxtst-dev libfuse3-dev fuse3
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xclip openbox
  libatspi2.0-dev at-spi2-core libatk-adaptor dbus-daemon
  clang libclang-rt-14-dev clang-15 valgrind
)
if [ "${1:-}" = --packaging ]; then
  packages+=(dpkg-dev fakeroot librsvg2-bin lintian desktop-file-utils appstream man-db
             bash-completion)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
