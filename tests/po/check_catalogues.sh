#!/usr/bin/env bash
# Every text the programs look up has its English translation, every text of the menu entry and
# the AppStream data its German one, and every catalogue builds cleanly. The texts are taken from
# the sources as a translator would take them, so a text added without its translation fails here.
#   check_catalogues.sh SOURCE_ROOT
set -euo pipefail
cd "$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mapfile -t sources < <(grep -rlE --include='*.cpp' '\b(Tr|TrPlural|TrCounted|TrIn|N_)\("' core ui cli | sort)
[ ${#sources[@]} -gt 0 ] || { echo "no source looks up a text"; exit 1; }
xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=N_ --keyword=TrPlural:1,2 --keyword=TrCounted:1,2 \
         --keyword=TrIn:1c,2 -o "$scratch/program.pot" "${sources[@]}"
msgcmp po/en.po "$scratch/program.pot"

xgettext --from-code=UTF-8 -o "$scratch/metadata.pot" packaging/varkello.desktop.in \
         packaging/de.varkello.Varkello.metainfo.xml.in
msgcmp po/de.po "$scratch/metadata.pot"

for catalogue in po/*.po; do
  msgfmt --check -o /dev/null "$catalogue"
done
