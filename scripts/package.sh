#!/usr/bin/env bash
# Builds the Debian package dist/varkello_<version>_<arch>.deb from a staged installation:
# hardened release build, stripped programs, icons rendered from the SVG, gzipped manual pages
# and changelog, and Depends computed from the programs' libraries by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --packaging

version=$(sed -n 's/^project(Varkello VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
work=build-package
stage="$work/debian/varkello"  # where dpkg-shlibdeps expects the package's files

# The maintainer is whoever builds the package, named as Debian's tools look for it: DEBFULLNAME
# and DEBEMAIL, else the identity git is set up with. The project has no address of its own.
name="${DEBFULLNAME:-$(git config user.name || true)}"
email="${DEBEMAIL:-$(git config user.email || true)}"
if [ -z "$name" ] || [ -z "$email" ]; then
  echo "package.sh: set DEBFULLNAME and DEBEMAIL (or git's user.name and user.email)" >&2
  exit 1
fi
maintainer="$name <$email>"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cmake -S . -B "$work" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVARKELLO_BUILD_TESTS=OFF -DVARKELLO_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  >/dev/null
cmake --build "$work" -j"$(nproc)"
rm -rf "$stage"
DESTDIR="$PWD/$stage" cmake --install "$work" --strip >/dev/null

for size in 16 24 32 48 64 128 256; do
  dir="$stage/usr/share/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" packaging/varkello.svg -o "$dir/varkello.png"
done
gzip -9n "$stage"/usr/share/man/man1/*.1
MAINTAINER="$maintainer" awk '{ at = index($0, "@MAINTAINER@")
  if (at) $0 = substr($0, 1, at - 1) ENVIRON["MAINTAINER"] substr($0, at + 12)
  print }' packaging/changelog >"$stage/usr/share/doc/varkello/changelog"
gzip -9n "$stage/usr/share/doc/varkello/changelog"

# dpkg-shlibdeps reads the libraries the programs need and the packages that hold them; it wants
# a source package's control file beside the staged files, and finds the package's root by its
# DEBIAN directory.
mkdir -p "$stage/DEBIAN"
printf 'Source: varkello\n\nPackage: varkello\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" &&
  dpkg-shlibdeps -O debian/varkello/usr/bin/varkello debian/varkello/usr/bin/varkello-split |
  sed -n 's/^shlibs:Depends=//p')

find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*
(cd "$stage" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum) \
  >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: varkello
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: split a text at a delimiter into numbered text files
 Varkello cuts a pasted or typed text at every occurrence of a delimiter and
 saves every piece as its own numbered text file (datei1, datei2, ...) in a
 directory of your choice. Double-quoted stretches are protected from
 cutting, and line breaks are written as LF.
 .
 The package holds the GTK 2 window varkello and the command varkello-split,
 which splits files and pipes of any size in one streaming pass.
CONTROL
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p dist
package="dist/varkello_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
