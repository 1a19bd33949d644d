#!/usr/bin/env bash
# Cutting at lines that match, with names from the text: 1 GiB of Markdown-like notes (a heading
# "# Title N" every 40 lines, "#" nowhere else) cut before "^#" into files named {n}-{title}.md,
# on tmpfs; beside the same text cut by ours at the one-byte delimiter "#" at the same places
# (numbered names), `csplit -z '/^#/' '{*}'` and mawk naming each file from its heading, the tools
# alternating into a fresh directory each run. Prints median wall seconds, the ratios, and ours'
# peak memory.
#   bench/line_cut_bench.sh [RUNS] [MIB]      defaults: 5 runs, 1024 MiB
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
mib="${2:-1024}"
ours="${OURS:-$PWD/build/bin/varkello-split}"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
for tool in /usr/bin/time csplit mawk; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install time mawk)" >&2; exit 1; }
done
shm=/dev/shm/varkello-line-cut-bench
mkdir -p "$shm"
trap 'rm -rf "$shm"' EXIT
input="$shm/notes.md"

# Lines of 60 to 110 bytes; every 40th a heading, some titles repeated, some with a slash.
awk -v bytes=$((mib << 20)) 'BEGIN {
  srand(7); size = 0
  for (i = 0; size < bytes; i++) {
    if (i % 40 == 0) {
      h = i / 40
      line = "# " (h % 97 == 0 ? "Wiederholt" : "Kapitel " h (h % 13 == 0 ? " und/oder mehr" : ""))
    } else {
      line = "Zeile " i " mit etwas Text, wie ihn Notizen haben"
      for (w = int(rand() * 6); w > 0; w--) line = line " und mehr Worten"
    }
    print line; size += length(line) + 1
  }
}' > "$input"
headings=$(grep -c '^#' "$input")

source bench/median.sh  # the scripts run from the checkout's top

run_tool() {  # run_tool NAME: one timed run into a fresh directory; prints "seconds peak_kb files"
  local out="$shm/out" log="$shm/time.log"
  rm -rf "$out"; mkdir -p "$out"
  case "$1" in
    lines) /usr/bin/time -f "%e %M" -o "$log" "$ours" --split-before='^#' \
             --name='{n}-{title}.md' --elide-empty-files -o "$out" "$input" >/dev/null ;;
    byte)  /usr/bin/time -f "%e %M" -o "$log" "$ours" -d '#' --no-quotes --elide-empty-files \
             -o "$out" -s .md "$input" >/dev/null ;;
    csplit) (cd "$out" && /usr/bin/time -f "%e %M" -o "$log" csplit -s -z -n 6 "$input" \
             '/^#/' '{*}') ;;
    mawk)  /usr/bin/time -f "%e %M" -o "$log" mawk -v out="$out" '
             /^#/ { if (f) close(f); t = substr($0, 3); gsub("/", "_", t)
                    f = out "/" (++n) "-" t ".md" }
             { print > f }' "$input" ;;
  esac
  echo "$(cat "$log") $(find "$out" -type f | wc -l)"
  rm -rf "$out"
}

tools=(lines byte csplit mawk)
declare -A times=() files=()
peak=0
for ((r = 1; r <= runs; r++)); do
  for tool in "${tools[@]}"; do
    read -r seconds kb count <<<"$(run_tool "$tool")"
    times[$tool]+="$seconds "
    files[$tool]=$count
    [ "$tool" = lines ] && [ "$kb" -gt "$peak" ] && peak=$kb
  done
done
declare -A med=()
echo "input: $mib MiB, $headings headings; runs: $runs; tmpfs; medians of wall seconds (files)"
for tool in "${tools[@]}"; do
  med[$tool]=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
  printf '  %-6s %s s (%s files)\n' "$tool" "${med[$tool]}" "${files[$tool]}"
done
for peer in byte csplit mawk; do
  awk -v a="${med[lines]}" -v b="${med[$peer]}" -v p="$peer" \
    'BEGIN { printf "  lines / %s %.2f\n", p, a / b }'
done
echo "  ours peak memory $((peak / 1024)) MiB"
