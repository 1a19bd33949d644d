#!/usr/bin/env bash
# Compressed files out and in: the 1 GiB CSV of chunks_bench.sh into files of 100,000 records
# with the header, cut at line feeds with CSV quotes, on tmpfs:
#   --compress=gzip beside `split -l 100000 --filter='gzip > $FILE.gz'` (gzip's own level 6,
#     one gzip process a file), on all cores and on one (taskset -c 0, both tools);
#   --compress=zstd beside a plain read/write copy of the file (dd, 256 KiB blocks);
#   the same CSV gzip-compressed, read and split (files not compressed), beside
#     `zcat FILE > /dev/null`.
# Prints median wall seconds, the ratios and ours' peak memory.
#   bench/compress_bench.sh [RUNS] [MIB]      defaults: 3 runs, 1024 MiB
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
mib="${2:-1024}"
ours="${OURS:-$PWD/build/bin/varkello-split}"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
shm=/dev/shm/varkello-compress-bench
mkdir -p "$shm"
trap 'rm -rf "$shm"' EXIT
input="$shm/records.csv"
source bench/records_csv.sh
records_csv "$mib" "$input"
gzip -c "$input" > "$input.gz"
source bench/rounds.sh

chunks=(-d $'\n' --quotes=csv --header --pieces-per-file=100000 -s .csv)
run_tool() {  # run_tool NAME: one timed run into a fresh directory; prints "seconds peak_kb"
  local out="$shm/out" log="$shm/time.log"
  rm -rf "$out"; mkdir -p "$out"
  case "$1" in
    gzip)    /usr/bin/time -f "%e %M" -o "$log" "$ours" "${chunks[@]}" --compress=gzip \
               -o "$out" "$input" >/dev/null ;;
    split)   /usr/bin/time -f "%e %M" -o "$log" split -l 100000 \
               --filter='gzip > $FILE.gz' "$input" "$out/teil" ;;
    gzip1)   /usr/bin/time -f "%e %M" -o "$log" taskset -c 0 "$ours" "${chunks[@]}" \
               --compress=gzip -o "$out" "$input" >/dev/null ;;
    split1)  /usr/bin/time -f "%e %M" -o "$log" taskset -c 0 split -l 100000 \
               --filter='gzip > $FILE.gz' "$input" "$out/teil" ;;
    zstd)    /usr/bin/time -f "%e %M" -o "$log" "$ours" "${chunks[@]}" --compress=zstd \
               -o "$out" "$input" >/dev/null ;;
    copy)    /usr/bin/time -f "%e %M" -o "$log" dd if="$input" of="$out/copy" bs=256K status=none ;;
    gunzip)  /usr/bin/time -f "%e %M" -o "$log" "$ours" "${chunks[@]}" -o "$out" \
               "$input.gz" >/dev/null ;;
    zcat)    /usr/bin/time -f "%e %M" -o "$log" sh -c 'zcat "$1" > /dev/null' zcat "$input.gz" ;;
  esac
  cat "$log"
  rm -rf "$out"
}

tools=(gzip split gzip1 split1 zstd copy gunzip zcat)
time_rounds "$runs" "${tools[@]}"
echo "input: $mib MiB ($(($(stat -c %s "$input.gz") >> 20)) MiB gzip-compressed); $(nproc) cores;" \
     "runs: $runs; tmpfs; medians of wall seconds"
print_medians "${tools[@]}"
ratio gzip split "ours gzip / split --filter gzip"
ratio gzip1 split1 "on one core: ours gzip / split --filter gzip"
ratio zstd copy "ours zstd / copy"
ratio gunzip zcat "ours reading the gzip file / zcat"
echo "  ours peak memory: gzip $((peaks[gzip] / 1024)) MiB, zstd $((peaks[zstd] / 1024)) MiB," \
     "reading gzip $((peaks[gunzip] / 1024)) MiB"
