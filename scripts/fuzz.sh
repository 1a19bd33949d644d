#!/usr/bin/env bash
# Fuzzes the splitter, the line cut and the whole operation for longer: scripts/fuzz.sh [SECONDS_EACH]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
scripts/install-deps.sh
scripts/build.sh build-fuzz -DVARKELLO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
for fuzzer in split split_and_save line_cut; do
  tests/fuzz/run_fuzzer.sh "build-fuzz/bin/${fuzzer}_fuzzer" "tests/fuzz/corpus/$fuzzer" \
    -max_total_time="$seconds" -jobs=1
done
