#!/usr/bin/env bash
# Builds and runs every test, twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build; before them the Windows build, whose
# tests run under wine. Installs the Debian packages the tests need when they
# are missing and this runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev tmux clang-16 libclang-rt-16-dev
          fiu-utils libfiu-dev mandoc man-db strace util-linux time
          g++-mingw-w64-x86-64-posix wine wine64)
bash scripts/need-packages.sh "${packages[@]}" || [ "$(id -u)" != 0 ]  # without root: go on

jobs=$(nproc)
# The wine prefix is made once, in a directory of this run's own; the Linux
# tests then compare the Windows build's console with their own.
export WINEPREFIX=${WINEPREFIX:-$(mktemp -d)/wine} WINEDEBUG=-all
windows_exe=$(JOBS=$jobs bash scripts/windows-test.sh | tail -n 1)
if [ -n "$windows_exe" ]; then export KORV_WINDOWS_EXE=$windows_exe; fi
for preset in default asan; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== tests: $preset"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz: each target for ${FUZZ_SECONDS:-10} s"
fuzz/run.sh
