#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
scripts/build.sh build-sanitize -DVARKELLO_SANITIZE=ON -DVARKELLO_BUILD_BENCHMARKS=OFF
(cd build && ctest --output-on-failure -j"$(nproc)")
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)")
