#!/usr/bin/env bash
# What the options of a run cost, on tmpfs, the runs alternating, wall-time medians.
#   bench/options_bench.sh [RUNS]
# (f) 1 GiB of 80-byte lines in 10 paragraphs, split at blank lines with --delimiter-string=$'\n\n',
#     against (g) the same text with a "." in place of each blank line's first LF, split with -d .
#     at the same places.
# (h) (g) with --digits=auto, which reads the file twice (count, then write), against plain numbers.
# Then peak memory (/usr/bin/time -f %M) of a run for every option, a pipe with --digits=auto
# (kept in a temporary file first) included.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
ours="$PWD/build/bin/varkello-split"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

place=/dev/shm/varkello-options-bench
mkdir -p "$place"
paragraphs="$place/paragraphs.txt"
sentences="$place/sentences.txt"
make_text() {  # make_text SEPARATOR FILE: 1 GiB of 80-byte lines, 10 parts ending in SEPARATOR
  [ -s "$2" ] || awk -v sep="$1" 'BEGIN {
      line = sprintf("%079d", 0); gsub(/0/, "x", line)
      per = int(2^30 / 10 / 80)
      for (p = 1; p <= 10; p++) { for (i = 1; i < per; i++) print line
        printf "%s", (p < 10 ? "last line of the part" sep : "last line of the text\n") }
    }' > "$2"
}
make_text $'\n\n' "$paragraphs"
make_text $'.\n' "$sentences"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# timed NAME -- ARGS...: one run into a fresh directory; appends "seconds" to $place/NAME.times.
timed() {
  local name="$1"; shift; shift
  rm -rf "$place/out"
  local start end
  start=$(date +%s.%N)
  "$ours" -o "$place/out" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }' >> "$place/$name.times"
}

rm -f "$place"/*.times
for _ in $(seq "$runs"); do
  timed blank -- --delimiter-string=$'\n\n' "$paragraphs"
  timed dot -- -d . "$sentences"
  timed auto -- -d . --digits=auto "$sentences"
done
echo "files in 10 pieces each: $(ls "$place/out" | wc -l)"
for name in blank dot auto; do
  printf '%-6s median %.3f s\n' "$name" "$(median < "$place/$name.times")"
done
awk -v b="$(median < "$place/blank.times")" -v d="$(median < "$place/dot.times")" \
    -v a="$(median < "$place/auto.times")" \
    'BEGIN { printf "blank line / -d . : %.2f\n--digits=auto / plain : %.2f\n", b / d, a / d }'

peak() {  # peak LABEL ARGS... (the input as the last argument, or "<FILE" through a pipe)
  local label="$1"; shift
  rm -rf "$place/out"
  local kb
  if [ "${!#}" = pipe ]; then
    set -- "${@:1:$#-1}"
    kb=$(cat "$sentences" | /usr/bin/time -f %M "$ours" -o "$place/out" "$@" 2>&1 >/dev/null | tail -1)
  else
    kb=$(/usr/bin/time -f %M "$ours" -o "$place/out" "$@" 2>&1 >/dev/null | tail -1)
  fi
  awk -v l="$label" -v kb="$kb" 'BEGIN { printf "%-40s %6.1f MiB\n", l, kb / 1024 }'
}
echo "peak memory, 1 GiB:"
peak "plain" -d . "$sentences"
peak "--delimiter-string (blank line)" --delimiter-string=$'\n\n' "$paragraphs"
peak "--no-quotes --trim --elide-empty-files" --no-quotes --trim --elide-empty-files -d . "$sentences"
peak "--digits=auto from a file" -d . --digits=auto "$sentences"
peak "--digits=auto through a pipe" -d . --digits=auto pipe
peak "--max-files=20 --start=0 --digits=3" -d . --max-files=20 --start=0 --digits=3 "$sentences"
