#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build with g++ (with one
# window session under valgrind), once under AddressSanitizer and UndefinedBehaviorSanitizer, once
# in a release build with clang++ 15, and the libFuzzer targets over their seed corpus for a
# bounded number of runs. Here every compiler warning is an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DVARKELLO_WERROR=ON
scripts/build.sh build-sanitize -DVARKELLO_WERROR=ON -DVARKELLO_SANITIZE=ON \
  -DVARKELLO_BUILD_BENCHMARKS=OFF
scripts/build.sh build-clang -DVARKELLO_WERROR=ON -DCMAKE_CXX_COMPILER=clang++-15 \
  -DCMAKE_BUILD_TYPE=Release
scripts/build.sh build-fuzz -DVARKELLO_WERROR=ON -DVARKELLO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
(cd build && ctest --output-on-failure -j"$(nproc)")
(cd build-sanitize && ctest --output-on-failure -j"$(nproc)")
(cd build-clang && ctest --output-on-failure -j"$(nproc)")
(cd build-fuzz && ctest --output-on-failure -j"$(nproc)")
