#!/usr/bin/env bash
# Builds the static korvconv that ships (the static preset) and the
# benchmarks (the release preset), and prints every speed figure with its
# target and the command that produced it:
#   lock wait   CPU and takeover time of a stale-lock wait, hand-off latency
#   whole run   a conversion of the sample against the floor (the least a run
#               must do, bench/floor.c) and the baseline (the file work
#               alone), piped and in an 80x25 terminal; korvconv's peak memory
#   contention  1, 8, 32 and 128 runs released at once on one copy of the
#               sample, against the queued floor (the floor taking its locks
#               in turn behind flock(2)): CPU, sleeps per hand-off, system
#               calls per run
#   terminal    bytes and write(2) calls of a run in an 80x25 terminal
#   growth      reading speed, time per MB and peak memory for 1, 10 and
#               100 MB files
# Each judged figure is a line "figure NAME: VALUE (target ...): met" (or
# MISSED); they are gathered again at the end. The figures depend on the
# machine: times are the child's CPU (user + system), ratios the median over
# rounds run in a shuffled order. Without --check the script fails only when
# something cannot be built or run; with --check it also exits 1 when a
# figure misses its target. Installs the Debian packages it needs when they
# are missing and it runs as root.
# Usage: bash bench/run.sh [--check]
#   BUILD_DIR=...   the release build (default build/release)
#   STATIC_DIR=...  the static build (default build/static)
#   ROUNDS=N        rounds of the whole run (default 61)
#   CONTENTION_ROUNDS=N  rounds of the contention (default 11)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-$root/build/release}
static_build=${STATIC_DIR:-$root/build/static}
rounds=${ROUNDS:-61}
contention_rounds=${CONTENTION_ROUNDS:-11}
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: bash bench/run.sh [--check]" >&2; exit 2 ;;
esac

packages=(cmake g++ make pkg-config libvterm-dev libncurses-dev ncurses-base strace time gdb)
bash scripts/need-packages.sh "${packages[@]}"

echo "== build: static preset in $static_build, release preset in $build"
cmake --preset static -B "$static_build" >/dev/null
cmake --build "$static_build" -j "$(nproc)" --target korvconv >/dev/null
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvconv lock_bench baseline floor queued_floor \
  whole_run contention terminal_output growth >/dev/null
korvconv=$static_build/converter/korvconv
benches=$build/bench

work=$(mktemp -d "${TMPDIR:-/tmp}/korv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
figures=$work/figures
: >"$figures"
# korvconv works on the directory its own file is in, so it runs from a copy.
run_dir=$work/addon
mkdir "$run_dir"
cp -p examples/sample/* "$run_dir/"
cp "$korvconv" "$run_dir/korvconv"
# The release build has the symbols the count of library calls needs; it
# draws the same screen with the same calls.
cp "$build/converter/korvconv" "$run_dir/korvconv-symbols"
printf 'sysop\n\n' >"$work/keys"

# show COMMAND...: prints the command, runs it, and keeps its figure lines.
show() {
  echo "\$ $*"
  "$@" | tee -a "$work/out"
  grep '^figure ' "$work/out" >>"$figures" || true
  : >"$work/out"
}

echo
echo "== machine: $(nproc) CPUs, $(uname -sr), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "   load average: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== lock wait"
show "$benches/lock_bench" 200

echo
echo "== whole run"
show "$benches/whole_run" "$korvconv" "$benches/floor" "$benches/baseline" examples/sample "$rounds"

echo
echo "== contention"
show "$benches/contention" "$korvconv" "$benches/queued_floor" examples/sample "$contention_rounds"

echo
echo "== terminal output"
echo "\$ gdb -batch -x bench/library_calls.gdb -ex 'run < keys > /dev/null' ./korvconv-symbols"
calls=$(cd "$run_dir" && gdb -q -batch -x "$root/bench/library_calls.gdb" \
          -ex "run < $work/keys > /dev/null" -ex 'printf "calls %d\n", $calls' \
          ./korvconv-symbols 2>/dev/null | sed -n 's/^calls //p')
echo "  library-level calls in a full conversion: ${calls:-unknown}"
for term in xterm-256color screen; do
  show "$benches/terminal_output" --dir "$run_dir" --term "$term" --write-log "$work/writes" \
    --library-calls "${calls:-0}" -- strace -f -qq -y -e trace=write -o "$work/writes" ./korvconv
done

echo
echo "== growth"
show "$benches/growth" "$korvconv" examples/sample

echo
echo "== every judged figure (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
cat "$figures"
missed=$(grep -c ': MISSED$' "$figures" || true)
echo "$(wc -l <"$figures") figures, $missed missed"
if ((check)) && ((missed > 0)); then
  exit 1
fi
