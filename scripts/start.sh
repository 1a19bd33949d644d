#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests and benchmarks), and starts
# the window in the folder this was called from, where its files then land.
set -euo pipefail
here="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target varkello varkello-split message_catalogues
cd "$here"
exec "$root/build/bin/varkello" "$@"
