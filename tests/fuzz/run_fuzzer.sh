#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_CORPUS [libFuzzer options...]
# Replays the seed corpus and goes on fuzzing as the options say. New inputs go to a scratch
# corpus beside the fuzzer, never into the committed seeds; a crash input lands there too.
set -euo pipefail
fuzzer="$1"
seeds="$2"
shift 2
work="$(dirname "$fuzzer")/$(basename "$fuzzer")-corpus"
mkdir -p "$work"
exec "$fuzzer" -seed=1 -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/" "$@" "$work" "$seeds"
