#!/usr/bin/env bash
# The Windows build: korvconv.exe cross-built with mingw-w64, its tests run
# under wine in a private wine prefix made once per run. Prints the path of
# korvconv.exe on the last line of standard output when its tests passed;
# skips with a printed reason where the cross compiler or wine cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "== windows: skipped, the mingw-w64 cross compiler is not installed" >&2
  exit 0
fi
jobs=${JOBS:-$(nproc)}
echo "== build: windows" >&2
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" >&2

if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then
  echo "== windows: tests skipped, wine is not installed" >&2
  exit 0
fi
export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d)/wine
  export WINEPREFIX
fi
echo "== wine prefix: $WINEPREFIX" >&2
if ! wineboot -i >/dev/null 2>&1 </dev/null; then
  echo "== windows: tests skipped, wineboot could not make a wine prefix" >&2
  exit 0
fi
echo "== tests: windows (under wine)" >&2
ctest --preset windows -j "$jobs" >&2
echo "$PWD/build/windows/converter/korvconv.exe"
