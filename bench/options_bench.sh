#!/usr/bin/env bash
# What the options of a run cost, on tmpfs, the runs alternating, wall-time medians.
#   bench/options_bench.sh [RUNS]
# 1 GiB of 80-byte lines in 10 paragraphs, the last line of each but the last ending in "." before
# its blank line: split (f) at the blank lines with --delimiter-string=$'\n\n' against (g) -d .,
# which cuts at the same places, one file for both (two files of the same bytes can read at
# different speeds from tmpfs, as their pages lie).
# (h) (g) with --digits=auto, which reads the file twice (count, then write), against plain numbers.
# Then peak memory (/usr/bin/time -f %M) of a run for every option, a pipe with --digits=auto
# (kept in a temporary file first) included.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
ours="$PWD/build/bin/varkello-split"
[ -x "$ours" ] || { echo "build first: bash scripts/build.sh build" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (apt-get install time)" >&2; exit 1; }

# The 1 GiB input stays for the next set of runs; the outputs (another GiB of memory on tmpfs) go.
place=/dev/shm/varkello-options-bench
mkdir -p "$place"
trap 'rm -rf "$place/out" "$place/o"' EXIT
text="$place/paragraphs.txt"
[ -s "$text" ] || awk 'BEGIN {
    line = sprintf("%079d", 0); gsub(/0/, "x", line)
    per = int(2^30 / 10 / 80)
    for (p = 1; p <= 10; p++) { for (i = 1; i < per; i++) print line
      printf "%s", (p < 10 ? "last line of the paragraph.\n\n" : "last line of the text\n") }
  }' > "$text"

source bench/median.sh  # the scripts run from the checkout's top

# timed NAME -- ARGS...: one run into a fresh directory; appends its wall seconds to
# $place/NAME.times and its user seconds (the program's own work, without the kernel's copying,
# which dominates and swings most) to $place/NAME.user.
timed() {
  local name="$1"; shift; shift
  rm -rf "$place/out"
  /usr/bin/time -f "%e %U" -o "$place/time.log" "$ours" -o "$place/out" "$@" >/dev/null
  awk '{ print $1 }' "$place/time.log" >> "$place/$name.times"
  awk '{ print $2 }' "$place/time.log" >> "$place/$name.user"
}

rm -f "$place"/*.times "$place"/*.user
for _ in $(seq "$runs"); do
  timed blank -- --delimiter-string=$'\n\n' "$text"
  timed dot -- -d . "$text"
  timed auto -- -d . --digits=auto "$text"
done
echo "files in 10 pieces each: $(ls "$place/out" | wc -l)"
for name in blank dot auto; do
  printf '%-6s median %.3f s wall, %.3f s user\n' "$name" "$(median < "$place/$name.times")" \
      "$(median < "$place/$name.user")"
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
    kb=$(cat "$text" | /usr/bin/time -f %M "$ours" -o "$place/out" "$@" 2>&1 >/dev/null | tail -1)
  else
    kb=$(/usr/bin/time -f %M "$ours" -o "$place/out" "$@" 2>&1 >/dev/null | tail -1)
  fi
  awk -v l="$label" -v kb="$kb" 'BEGIN { printf "%-40s %6.1f MiB\n", l, kb / 1024 }'
}
echo "peak memory, 1 GiB:"
peak "plain" -d . "$text"
peak "--delimiter-string (blank line)" --delimiter-string=$'\n\n' "$text"
peak "--no-quotes --trim --elide-empty-files" --no-quotes --trim --elide-empty-files -d . "$text"
peak "--digits=auto from a file" -d . --digits=auto "$text"
peak "--digits=auto through a pipe" -d . --digits=auto pipe
peak "--max-files=20 --start=0 --digits=3" -d . --max-files=20 --start=0 --digits=3 "$text"
