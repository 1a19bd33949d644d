#!/usr/bin/env bash
# What a buffer's place in memory costs the kernel's copy: a read/write copy of 1 GiB on tmpfs
# through one 256 KiB buffer that starts 0, 16 and 64 bytes past a page (bench/copy_floor), the
# offsets alternating. On some processors 16 bytes past a cache line (where new and std::string
# put a buffer) is about a third slower; that is why every buffer the program reads into or
# writes from starts on a page (core/page_aligned_bytes.h). Prints the median wall seconds.
#   bench/alignment_bench.sh [RUNS] [MIB]    defaults: 7 runs, 1024 MiB
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
mib="${2:-1024}"
floor="${COPY_FLOOR:-$PWD/build/bin/copy_floor}"
[ -x "$floor" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
shm=/dev/shm/varkello-alignment-bench
mkdir -p "$shm"
trap 'rm -rf "$shm"' EXIT
head -c $((mib << 20)) /dev/urandom > "$shm/in"

source bench/median.sh  # the scripts run from the checkout's top
declare -A times
offsets=(0 16 64)
for ((run = 0; run < runs; run++)); do
  for offset in "${offsets[@]}"; do
    rm -f "$shm/out"
    start=$(date +%s.%N)
    "$floor" "$shm/in" "$shm/out" "$offset"
    end=$(date +%s.%N)
    times[$offset]+="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') "
  done
done
echo "copy of $mib MiB on tmpfs, medians of $runs runs"
aligned=$(echo ${times[0]} | tr ' ' '\n' | median)
for offset in "${offsets[@]}"; do
  m=$(echo ${times[$offset]} | tr ' ' '\n' | median)
  awk -v o="$offset" -v m="$m" -v a="$aligned" \
    'BEGIN { printf "  buffer %2d bytes past a page: %.3f s (%.2f x aligned)\n", o, m, m / a }'
done
