#!/usr/bin/env bash
# Builds a release korvconv and the benchmarks, and prints every speed
# figure with its target and the command that produced it:
#   lock wait   CPU and takeover time of a stale-lock wait, hand-off latency
#   whole run   a conversion of the sample against the file work alone
#   terminal    bytes and write(2) calls of a run in an 80x25 terminal
#   growth      time per MB and peak memory for 1, 10 and 100 MB files
# The figures depend on the machine; the script fails only when something
# cannot be built or run, never on a figure. Installs the Debian packages it
# needs when they are missing and it runs as root.
# Usage: bash bench/run.sh        (BUILD_DIR=... for another build directory)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-$root/build/release}

packages=(cmake g++ make pkg-config libvterm-dev libncurses-dev ncurses-base strace time gdb)
bash scripts/need-packages.sh "${packages[@]}"

echo "== build: release preset in $build"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvconv lock_bench baseline whole_run \
  terminal_output growth >/dev/null
korvconv=$build/converter/korvconv
benches=$build/bench

work=$(mktemp -d "${TMPDIR:-/tmp}/korv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# korvconv works on the directory its own file is in, so it runs from a copy.
run_dir=$work/addon
mkdir "$run_dir"
cp -p examples/sample/* "$run_dir/"
cp "$korvconv" "$run_dir/korvconv"
printf 'sysop\n\n' >"$work/keys"

show() {
  echo "\$ $*"
  "$@"
}

# judge VALUE OP LIMIT: "met" or "MISSED"
judge() {
  awk -v v="$1" -v l="$3" -v op="$2" \
    'BEGIN { ok = (op == "<=") ? v <= l : v >= l; print (ok ? "met" : "MISSED") }'
}

echo
echo "== machine: $(nproc) CPUs, $(uname -sr), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"

echo
echo "== lock wait (targets: stale wait CPU <= 0.03 s; takeover 3.021 s within one tick,"
echo "   0.055 s; hand-off latency median <= 2 ms, p99 <= 10 ms over 200 hand-offs)"
lock_out=$(show "$benches/lock_bench" 200)
echo "$lock_out"
# Judges the lock wait that korvconv uses: the first block of the output.
first_stale=$(grep -m1 '^stale' <<<"$lock_out" || true)
first_handoff=$(grep -m1 '^handoff' <<<"$lock_out" || true)
takeover=$(sed -n 's/.*takeover after \([0-9.]*\) s.*/\1/p' <<<"$first_stale")
stale_cpu=$(sed -n 's/.*wall, \([0-9.]*\) ms CPU.*/\1/p' <<<"$first_stale")
median=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$first_handoff")
p99=$(sed -n 's/.*p99 \([0-9.]*\) ms.*/\1/p' <<<"$first_handoff")
if [ -n "$takeover" ] && [ -n "$stale_cpu" ] && [ -n "$median" ] && [ -n "$p99" ]; then
  off=$(awk -v t="$takeover" 'BEGIN { d = t - 3.021; printf "%.3f", d < 0 ? -d : d }')
  echo "  stale wait CPU $stale_cpu ms: $(judge "$stale_cpu" '<=' 30);" \
       "takeover $takeover s, $off s off 3.021: $(judge "$off" '<=' 0.0549);" \
       "hand-off median $median ms: $(judge "$median" '<=' 2), p99 $p99 ms: $(judge "$p99" '<=' 10)"
else
  echo "  (the figures above could not be read for judging)"
fi

echo
echo "== whole run (targets: wall and CPU ratio to the baseline <= 2.0; peak RSS <= 4 MiB)"
show "$benches/whole_run" "$korvconv" "$benches/baseline" examples/sample 25
echo "\$ printf 'sysop\\n\\n' | /usr/bin/time -f %M ./korvconv > /dev/null"
(cd "$run_dir" && /usr/bin/time -f %M -o "$work/rss" ./korvconv <"$work/keys" >/dev/null)
rss=$(tail -n1 "$work/rss")
echo "  peak RSS through pipes (GNU time): $rss KiB: $(judge "$rss" '<=' 4096)"

echo
echo "== terminal output (targets: bytes <= 1.1 x the minimum; write(2) calls <= 1.1 per"
echo "   library-level call; on a terminal with back-colour erase and on one without)"
echo "\$ gdb -batch -x bench/library_calls.gdb -ex 'run < keys > /dev/null' ./korvconv"
calls=$(cd "$run_dir" && gdb -q -batch -x "$root/bench/library_calls.gdb" \
          -ex "run < $work/keys > /dev/null" -ex 'printf "calls %d\n", $calls' ./korvconv \
          2>/dev/null | sed -n 's/^calls //p')
echo "  library-level calls in a full conversion: ${calls:-unknown}"
for term in xterm-256color screen; do
  show "$benches/terminal_output" --dir "$run_dir" --term "$term" --write-log "$work/writes" \
    --library-calls "${calls:-0}" -- strace -f -qq -y -e trace=write -o "$work/writes" ./korvconv
done

echo
echo "== growth (targets: time linear in the size, memory constant)"
show "$benches/growth" "$korvconv" examples/sample
