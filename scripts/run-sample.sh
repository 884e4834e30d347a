#!/usr/bin/env bash
# Builds korvconv, copies the bundled sample add-on directory and the binary
# into a fresh directory, and runs the copy there in this terminal. The
# program works on the directory its own file is in, so it is copied, not
# linked: the system resolves a symbolic link to the real file.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake
  g++
  make
  libncurses-dev
)
bash scripts/need-packages.sh "${packages[@]}" || exit 1
# A plain optimised build of the program alone, as a user makes it.
build=build/sample
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-sample.XXXXXX")
cp -p examples/sample/* "$run_dir/"
cp "$build/converter/korvconv" "$run_dir/korvconv"
echo "Running $run_dir/korvconv in $run_dir"
status=0
(cd "$run_dir" && ./korvconv) || status=$?
echo
echo "korvconv ended with exit code $status."
if [ -f "$run_dir/KORVELLA.DAT" ]; then
  echo "The new configuration is $run_dir/KORVELLA.DAT"
fi
exit "$status"
