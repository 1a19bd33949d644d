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
  gettext locales
  libpcre2-dev
  zlib1g-dev libzstd-dev liblzma-dev libbz2-dev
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
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests start the window under an English and a German locale, which a fresh system has not
# generated (C.UTF-8 is built in).
locales=(en_US.UTF-8 de_DE.UTF-8)
generate=()
for wanted in "${locales[@]}"; do
  if ! locale -a | grep -qix "${wanted%%.*}.utf8"; then
    generate+=("$wanted")
  fi
done
if [ ${#generate[@]} -gt 0 ]; then
  echo "Generating locales: ${generate[*]}"
  for wanted in "${generate[@]}"; do
    if ! grep -q "^${wanted} UTF-8" /etc/locale.gen; then
      echo "${wanted} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  done
  $sudo locale-gen >/dev/null
fi
