#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target (or the ones named)
# for a fixed time each, on the committed seed corpus and a working corpus
# kept in the build directory. Any crash, hang or broken invariant fails the
# run; the input that caused it is kept under build/fuzz/artifacts/.
#
#   fuzz/run.sh [-t SECONDS] [-p] [TARGET...]
#     -t  seconds per target (default 10, or FUZZ_SECONDS)
#     -p  run the targets at the same time instead of one after another
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-10}
parallel=0
while getopts "t:p" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    p) parallel=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzz_all >/dev/null

if (($#)); then
  targets=("$@")
else
  targets=()
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# The targets' scratch files go to a tmpfs when there is one, removed at the end.
scratch_root=/tmp
[ -w /dev/shm ] && scratch_root=/dev/shm
scratch=$(mktemp -d "$scratch_root/korv-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$build/artifacts" "$build/logs"
run_target() {
  local target=$1
  mkdir -p "$build/corpus/$target" "$scratch/$target"
  TMPDIR="$scratch/$target" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1
}

summary() {
  local target=$1 status=$2 log=$build/logs/$1.log
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  if [ "$status" = 0 ]; then
    echo "== fuzz $target: ${runs:-?} runs in ${seconds}s, $cov"
  else
    echo "== fuzz $target FAILED (exit $status); log $log:" >&2
    grep -E 'ERROR|broken invariant|runtime error|Test unit written' "$log" >&2 || tail -20 "$log" >&2
  fi
}

failed=0
declare -A pids
if ((parallel)); then
  for t in "${targets[@]}"; do run_target "$t" & pids[$t]=$!; done
fi
for t in "${targets[@]}"; do
  status=0
  if ((parallel)); then
    wait "${pids[$t]}" || status=$?
  else
    run_target "$t" || status=$?
  fi
  summary "$t" "$status"
  ((status == 0)) || failed=1
done
exit "$failed"
