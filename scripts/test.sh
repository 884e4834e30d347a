#!/usr/bin/env bash
# Builds and runs every test, twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build. Installs the Debian packages the tests
# need when they are missing and this runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libgtest-dev libvterm-dev tmux clang-16 libclang-rt-16-dev
          fiu-utils libfiu-dev mandoc man-db strace util-linux time
          screen locales libncurses-dev ncurses-base
          acl attr dosfstools fusefat ntfs-3g xfsprogs btrfs-progs e2fsprogs sshfs
          openssh-server openssh-client)
bash scripts/need-packages.sh "${packages[@]}" || [ "$(id -u)" != 0 ]  # without root: go on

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
