#!/usr/bin/env bash
# Builds korvconv, copies the bundled sample add-on directory and the binary
# into a fresh directory, and runs the copy there in this terminal. The
# program works on the directory its own file is in, so it is copied, not
# linked: the system resolves a symbolic link to the real file.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q cmake g++ make
  else
    echo "korvconv needs cmake and g++ to build" >&2
    exit 1
  fi
fi
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target korvconv >/dev/null

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-sample.XXXXXX")
cp -p examples/sample/* "$run_dir/"
cp build/release/converter/korvconv "$run_dir/korvconv"
echo "Running $run_dir/korvconv in $run_dir"
status=0
(cd "$run_dir" && ./korvconv) || status=$?
echo
echo "korvconv ended with exit code $status."
if [ -f "$run_dir/KORVELLA.DAT" ]; then
  echo "The new configuration is $run_dir/KORVELLA.DAT"
fi
exit "$status"
