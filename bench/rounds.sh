# Rounds of timed runs, the tools in turn, for the benchmarks that set beside each other tools
# that each write into a fresh directory. The caller defines run_tool NAME, which makes one
# timed run and prints "seconds peak_kb" as its last line.
source bench/median.sh

declare -A times=() peaks=() med=()

# time_rounds RUNS TOOL...: RUNS rounds, each tool once a round.
time_rounds() {
  local runs=$1 r tool seconds kb
  shift
  for ((r = 1; r <= runs; r++)); do
    for tool in "$@"; do
      read -r seconds kb <<<"$(run_tool "$tool" | tail -1)"
      times[$tool]+="$seconds "
      # An if, not an &&: a false test as the last command would end a caller under set -e.
      if [ "${peaks[$tool]:-0}" -lt "$kb" ]; then peaks[$tool]=$kb; fi
    done
  done
}

# print_medians TOOL...: each tool's median wall seconds, kept in med.
print_medians() {
  local tool
  for tool in "$@"; do
    med[$tool]=$(tr ' ' '\n' <<<"${times[$tool]}" | grep . | median)
    printf '  %-7s %s s\n' "$tool" "${med[$tool]}"
  done
}

# ratio A B LABEL: the medians of A and B divided, after LABEL.
ratio() {
  awk -v a="${med[$1]}" -v b="${med[$2]}" -v t="$3" 'BEGIN { printf "  %s %.2f\n", t, a / b }'
}
