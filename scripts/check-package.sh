#!/usr/bin/env bash
# Checks the Debian package as a user's machine would meet it: lintian, the desktop entry and
# the AppStream metadata, then installs it with apt, uses it, and removes it again.
#   scripts/check-package.sh [PACKAGE]   (default: builds it with scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
package="${1:-$(scripts/package.sh | tail -n 1)}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

echo "== licence"
# LICENSE and the package's copyright file carry the same MIT text.
diff <(sed -n '/^ Permission/,$p' packaging/copyright | sed 's/^ //; s/^\.$//') \
     <(sed -n '/^Permission/,$p' LICENSE)

echo "== lintian"
lintian --fail-on error --no-tag-display-limit "$package"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$package" "$scratch/root"
echo "== desktop-file-validate"
desktop-file-validate "$scratch/root/usr/share/applications/varkello.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net --explain "$scratch"/root/usr/share/metainfo/*.metainfo.xml

echo "== install"
# The man pages must land even where dpkg is told to leave documentation out.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$package" >/dev/null
dpkg -L varkello | sort >"$scratch/installed"
printf 'eins.zwei."drei.vier"' | (cd "$scratch" && varkello-split -o teile)
[ "$(cat "$scratch/teile/datei3")" = "drei.vier" ] || { echo "wrong files" >&2; exit 1; }
man -w varkello-split
man -w varkello
[ -f /usr/share/icons/hicolor/48x48/apps/varkello.png ]
[ -f /usr/share/bash-completion/completions/varkello-split ]

echo "== remove"
$sudo dpkg -r varkello >/dev/null
left=$(while read -r path; do [ -f "$path" ] && echo "$path"; done <"$scratch/installed" || true)
if [ -n "$left" ]; then
  echo "left behind after removal:" >&2
  echo "$left" >&2
  exit 1
fi
echo "package checked: $package"
