#!/usr/bin/env bash
# Record files in chunks at the speed of a copy: a 1 GiB CSV (a fifth of its records quoted, some
# of those over two lines) into files of 100,000 records with the header in each, cut at line
# feeds with CSV quotes, on tmpfs; beside a plain read/write copy of the file (dd, 256 KiB blocks),
# `split -l 100000` (which knows neither quotes nor headers) and, where installed, Miller's CSV
# split (`mlr --csv split -n 100000`), the tools alternating into a fresh directory each run.
# Prints median wall seconds, the ratios, and ours' peak memory.
#   bench/chunks_bench.sh [RUNS] [MIB]      defaults: 5 runs, 1024 MiB
#   MLR_RUNS=N                              runs of Miller, which is slow (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
mib="${2:-1024}"
ours="${OURS:-$PWD/build/bin/varkello-split}"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
shm=/dev/shm/varkello-chunks-bench
mkdir -p "$shm"
trap 'rm -rf "$shm"' EXIT
input="$shm/records.csv"

source bench/records_csv.sh  # the scripts run from the checkout's top
records_csv "$mib" "$input"
records=$(( $(wc -l < "$input") ))

source bench/rounds.sh

run_tool() {  # run_tool NAME: one timed run into a fresh directory; prints "seconds peak_kb"
  local out="$shm/out" log="$shm/time.log"
  rm -rf "$out"; mkdir -p "$out"
  case "$1" in
    ours)  /usr/bin/time -f "%e %M" -o "$log" "$ours" -d $'\n' --quotes=csv --header \
             --pieces-per-file=100000 -o "$out" -s .csv "$input" >/dev/null ;;
    copy)  /usr/bin/time -f "%e %M" -o "$log" dd if="$input" of="$out/copy" bs=256K status=none ;;
    split) /usr/bin/time -f "%e %M" -o "$log" split -l 100000 "$input" "$out/teil" ;;
    mlr)   (cd "$out" && /usr/bin/time -f "%e %M" -o "$log" mlr --csv split -n 100000 "$input") ;;
  esac
  cat "$log"
  rm -rf "$out"
}

tools=(ours copy split)
time_rounds "$runs" "${tools[@]}"
if command -v mlr >/dev/null && [ "${MLR_RUNS:-1}" -gt 0 ]; then
  tools+=(mlr)
  time_rounds "${MLR_RUNS:-1}" mlr
fi
echo "input: $mib MiB, $records lines; runs: $runs; tmpfs; medians of wall seconds"
print_medians "${tools[@]}"
for peer in copy split ${med[mlr]:+mlr}; do ratio ours "$peer" "ours / $peer"; done
echo "  ours peak memory $((peaks[ours] / 1024)) MiB"
