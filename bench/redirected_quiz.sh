#!/usr/bin/env bash
# A whole quiz with redirected input and output, beside `cat` of the same
# input: wall time per run (median of many) and peak memory (maximum RSS).
# Usage: bench/redirected_quiz.sh [path/to/mirvaket-quiz] [runs] [path/to/peak_memory]
set -euo pipefail
binary=${1:-build/ci/mirvaket-quiz}
runs=${2:-200}
peak_memory=${3:-build/ci/bench/peak_memory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'C\nB\nC\nA\nA\nB\nC\nB\nC\nA\n\n' > "$work/in"

# Median wall time, in microseconds, of `runs` runs of a command line.
median_us() {
  local -a times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=${EPOCHREALTIME/./}
    "$@" < "$work/in" > "$work/out"
    end=${EPOCHREALTIME/./}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# Peak resident memory in KiB (the maximum resident set size).
peak_kib() {
  "$peak_memory" "$@" <"$work/in" 2>&1 >/dev/null | tail -n 1
}

quiz_us=$(median_us "$binary")
cat_us=$(median_us cat)
quiz_kib=$(peak_kib "$binary")
cat_kib=$(peak_kib cat)
echo "redirected quiz: ${quiz_us} us per run (median of $runs), cat: ${cat_us} us; ratio $(awk "BEGIN {printf \"%.2f\", $quiz_us / $cat_us}")"
echo "peak memory: quiz ${quiz_kib} KiB, cat ${cat_kib} KiB"
