#!/usr/bin/env bash
# varkello-split side by side with the tools a user would otherwise reach for.
#   bench/compare_peers.sh [RUNS] [WHICH...]     WHICH: a b c d e (default: all)
#   PLACES="tmpfs" bench/compare_peers.sh ...    only some file systems (default: "disk tmpfs")
# (a) 1,000,000 short sentences ending in "." (b) 100,000 of them (c) 1 GiB in 10 pieces with a
# line break every 80 bytes (d) the same with CR LF. Each on the disk (under build/) and on tmpfs
# (/dev/shm), into a fresh output directory per run, the tools alternating. Prints the median
# wall time of each tool, ours / fastest peer, and ours' peak memory; for (a) and (b) also ours /
# the floor, a loop that only cuts and makes one openat, write and close per piece. (e) peak
# memory alone, for 256 MiB and 2 GiB from a file and through a pipe, into tmpfs: it must not grow
# with the input.
#   BASELINE=path/to/an/older/varkello-split bench/compare_peers.sh ...   runs it beside ours
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
shift || true
which=("$@")
[ ${#which[@]} -gt 0 ] || which=(a b c d e)

ours="${OURS:-$PWD/build/bin/varkello-split}"
floor="$PWD/build/bin/write_floor"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
command -v mawk >/dev/null || { echo "needs mawk (apt-get install mawk)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

inputs="$PWD/build/bench-inputs"
mkdir -p "$inputs"

make_sentences() {  # make_sentences COUNT FILE
  [ -s "$2" ] || awk -v n="$1" 'BEGIN { srand(1); for (i = 1; i <= n; i++)
      printf "Satz %d sagt %s.", i, (rand() < 0.5 ? "ja" : "nein und doch") }' > "$2"
}
make_big() {  # make_big EOL FILE: 1 GiB, 10 pieces, a line break every 80 bytes
  [ -s "$2" ] || awk -v eol="$1" 'BEGIN {
      line = sprintf("%0" (80 - length(eol)) "d", 0); gsub(/0/, "x", line); line = line eol
      per = int(2^30 / 10 / 80)
      for (p = 1; p <= 10; p++) { for (i = 1; i < per; i++) printf "%s", line
        printf "%s", (p < 10 ? "last line of the piece." : "last line of the text") }
    }' > "$2"
}

source bench/median.sh  # the scripts run from the checkout's top

# run_tool NAME INPUT OUTDIR: one timed run into a fresh OUTDIR; prints "seconds peak_kb".
run_tool() {
  local name="$1" input="$2" out="$3" log
  rm -rf "$out"; mkdir -p "$out"; sync
  log=$(mktemp)
  case "$name" in
    ours)  /usr/bin/time -f "%e %M" -o "$log" "$ours" -o "$out" -p datei "$input" >/dev/null ;;
    split) /usr/bin/time -f "%e %M" -o "$log" split -t . -l 1 -a 7 --numeric-suffixes=1 "$input" "$out/datei" ;;
    mawk)  /usr/bin/time -f "%e %M" -o "$log" mawk -v RS=. -v out="$out" \
             '{ f = out "/datei" NR; print > f; close(f) }' "$input" ;;
    baseline) /usr/bin/time -f "%e %M" -o "$log" "$BASELINE" -o "$out" -p datei "$input" >/dev/null ;;
    floor) /usr/bin/time -f "%e %M" -o "$log" "$floor" "$input" "$out" ;;
    cat)   /usr/bin/time -f "%e %M" -o "$log" sh -c 'cat "$1" > "$2/copy"' sh "$input" "$out" ;;
  esac
  cat "$log"; rm -f "$log"
  rm -rf "$out"
}

compare() {  # compare LABEL INPUT FILESYSTEM_DIR PEERS...
  local label="$1" input="$2" fsdir="$3"; shift 3
  local tools=(ours ${BASELINE:+baseline} "$@") tool r
  declare -A times=() peak=()
  for ((r = 1; r <= runs; r++)); do
    for tool in "${tools[@]}"; do
      local result seconds kb
      result=$(run_tool "$tool" "$input" "$fsdir/varkello-bench-out")
      read -r seconds kb <<<"$result"
      times[$tool]+="$seconds "
      [ "$tool" = ours ] && peak[$r]=$kb
    done
  done
  local line="$label:" best="" best_tool=""
  for tool in "${tools[@]}"; do
    local m; m=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
    line+=" $tool $m s;"
    [ "$tool" = floor ] && floor_median=$m
    if [ "$tool" != ours ] && [ "$tool" != floor ] && [ "$tool" != baseline ] && { [ -z "$best" ] || awk -v a="$m" -v b="$best" 'BEGIN { exit !(a < b) }'; }; then
      best=$m; best_tool=$tool
    fi
    [ "$tool" = ours ] && ours_median=$m
  done
  if [ -n "${floor_median:-}" ]; then
    line+=" ratio ours/floor $(awk -v a="$ours_median" -v b="$floor_median" 'BEGIN { printf "%.2f", a / b }');"
    floor_median=""
  fi
  local peak_kb; peak_kb=$(printf '%s\n' "${peak[@]}" | sort -n | tail -1)
  local size; size=$(stat -c %s "$input")
  printf '%s ratio ours/%s %.2f; ours peak %d MiB for %d MiB input\n' "$line" "$best_tool" \
    "$(awk -v a="$ours_median" -v b="$best" 'BEGIN { print a / b }')" $((peak_kb / 1024)) $((size / 1048576))
}

disk="$PWD/build"
tmpfs=/dev/shm
places="${PLACES:-disk tmpfs}"
echo "runs per tool: $runs; medians of wall seconds; disk: $(df -T "$disk" | awk 'NR == 2 { print $2 }')"
for w in "${which[@]}"; do
  case "$w" in
    a) make_sentences 1000000 "$inputs/a.txt"
       [[ " $places " == *" disk "* ]] && compare "(a) 1,000,000 sentences, disk" "$inputs/a.txt" "$disk" split mawk floor
       [[ " $places " == *" tmpfs "* ]] && compare "(a) 1,000,000 sentences, tmpfs" "$inputs/a.txt" "$tmpfs" split mawk floor ;;
    b) make_sentences 100000 "$inputs/b.txt"
       [[ " $places " == *" disk "* ]] && compare "(b) 100,000 sentences, disk" "$inputs/b.txt" "$disk" split mawk floor
       [[ " $places " == *" tmpfs "* ]] && compare "(b) 100,000 sentences, tmpfs" "$inputs/b.txt" "$tmpfs" split mawk floor ;;
    c) make_big '\n' "$inputs/c.txt"
       [[ " $places " == *" disk "* ]] && compare "(c) 1 GiB in 10 pieces, LF, disk" "$inputs/c.txt" "$disk" cat
       [[ " $places " == *" tmpfs "* ]] && compare "(c) 1 GiB in 10 pieces, LF, tmpfs" "$inputs/c.txt" "$tmpfs" cat ;;
    d) make_big '\r\n' "$inputs/d.txt"
       [[ " $places " == *" disk "* ]] && compare "(d) 1 GiB in 10 pieces, CR LF, disk" "$inputs/d.txt" "$disk" cat
       [[ " $places " == *" tmpfs "* ]] && compare "(d) 1 GiB in 10 pieces, CR LF, tmpfs" "$inputs/d.txt" "$tmpfs" cat ;;
    e) for mib in 256 2048; do
         f="$inputs/e$mib.txt"
         [ -s "$f" ] || head -c $((mib << 20)) /dev/zero | tr '\0' 'x' | fold -w 79 > "$f"
         out="$tmpfs/varkello-bench-out"
         for how in file pipe; do
           rm -rf "$out"; mkdir -p "$out"
           if [ "$how" = file ]; then
             kb=$(/usr/bin/time -f %M "$ours" -o "$out" "$f" 2>&1 >/dev/null)
           else
             kb=$(cat "$f" | /usr/bin/time -f %M "$ours" -o "$out" 2>&1 >/dev/null)
           fi
           printf '(e) %d MiB from a %s: ours peak %d KiB\n' "$mib" "$how" "$kb"
           rm -rf "$out"
         done
       done ;;
  esac
done
