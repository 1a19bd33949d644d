#!/usr/bin/env bash
# One file per key: a CSV (a fifth of its records quoted, some of those over two lines) with 1,000
# distinct values in its third column, into one file per value with the header in each, cut at
# line feeds with CSV quotes, on tmpfs; beside a plain read/write copy (dd, 256 KiB blocks), the
# mawk one-liner that ignores quotes (`print > $3`, which dies of too many open files where a
# quoted comma makes keys of its own), and, where installed, Miller's `mlr --csv split -g`
# (MLR_RUNS, default 1). Then 100,000 distinct values under `ulimit -n 1024`, against the 1,000.
# Prints median wall seconds, the ratios and ours' peak memory.
#   bench/keys_bench.sh [RUNS] [MIB]      defaults: 5 runs, 1024 MiB
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
mib="${2:-1024}"
ours="${OURS:-$PWD/build/bin/varkello-split}"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }
shm=/dev/shm/varkello-keys-bench
mkdir -p "$shm"
trap 'rm -rf "$shm"' EXIT

source bench/records_csv.sh  # the scripts run from the checkout's top
records_csv "$mib" "$shm/k1000.csv" 1000
records_csv "$mib" "$shm/k100000.csv" 100000

source bench/rounds.sh

run_tool() {  # run_tool NAME: one timed run into a fresh directory; prints "seconds peak_kb"
  local out="$shm/out" log="$shm/time.log"
  rm -rf "$out"; mkdir -p "$out"
  : > "$log"
  case "$1" in
    ours)  /usr/bin/time -f "%e %M" -o "$log" "$ours" -d $'\n' --quotes=csv --header --key=3 \
             -s .csv -o "$out" "$shm/k1000.csv" >/dev/null ;;
    many)  (ulimit -n 1024; /usr/bin/time -f "%e %M" -o "$log" "$ours" -d $'\n' --quotes=csv \
             --header --key=3 -s .csv -o "$out" "$shm/k100000.csv" >/dev/null) ;;
    copy)  /usr/bin/time -f "%e %M" -o "$log" dd if="$shm/k1000.csv" of="$out/copy" bs=256K status=none ;;
    mawk)  /usr/bin/time -f "%e %M" -o "$log" mawk -F, -v d="$out" \
             'NR > 1 { print > (d "/" $3 ".csv") }' "$shm/k1000.csv" 2>/dev/null || echo "failed 0" > "$log" ;;
    mlr)   (cd "$out" && /usr/bin/time -f "%e %M" -o "$log" mlr --csv split -g city "$shm/k1000.csv") ;;
  esac
  cat "$log"
  rm -rf "$out"
}

tools=(ours copy mawk many)
time_rounds "$runs" "${tools[@]}"
if command -v mlr >/dev/null && [ "${MLR_RUNS:-1}" -gt 0 ]; then
  tools+=(mlr)
  time_rounds "${MLR_RUNS:-1}" mlr
fi
echo "input: $mib MiB, 1,000 and 100,000 keys; runs: $runs; tmpfs; medians of wall seconds"
print_medians "${tools[@]}"
case "${times[mawk]}" in *failed*) echo "  mawk failed (too many open files)";; esac
for peer in copy ${med[mlr]:+mlr}; do ratio ours "$peer" "ours / $peer"; done
ratio many ours "100,000 keys / 1,000 keys"
echo "  ours peak memory $((peaks[ours] / 1024)) MiB (1,000 keys), $((peaks[many] / 1024)) MiB (100,000 keys)"
