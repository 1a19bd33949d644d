#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build (with one window
# session under valgrind), once under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# libFuzzer targets over their seed corpus for a bounded number of runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
scripts/build.sh build-sanitize -DVARKELLO_SANITIZE=ON -DVARKELLO_BUILD_BENCHMARKS=OFF
scripts/build.sh build-fuzz -DVARKELLO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
(cd build && ctest --output-on-failure -j"$(nproc)")
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)")
(cd build-fuzz && ctest --output-on-failure -j"$(nproc)")
