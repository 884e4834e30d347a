#!/usr/bin/env bash
# Builds and runs every test, twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Installs the Debian packages the tests
# need when they are missing and this runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev tmux clang-16 libclang-rt-16-dev
          fiu-utils libfiu-dev mandoc man-db strace util-linux time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    echo "== installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q "${missing[@]}"
  else
    echo "== missing packages (run as root to install): ${missing[*]}" >&2
  fi
fi

jobs=$(nproc)
for preset in default asan; do
  echo "== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== tests: $preset"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz: each target for ${FUZZ_SECONDS:-10} s"
fuzz/run.sh
