#!/usr/bin/env bash
# Builds and runs every test, twice: a normal build and an AddressSanitizer +
# UndefinedBehaviorSanitizer build (the default and asan workflow presets);
# then runs the fuzz targets, and makes the release archive and the Debian
# package and checks that their binary converts the sample (the package
# installed into a throw-away root, and linted). Before them the Windows build (the windows
# workflow preset): korvconv.exe cross-built, its tests and its archive's
# check run under wine in a wine prefix of this run's own, made once; the
# Linux tests then compare wine's console with their own screen. Installs
# the Debian packages the run needs when they are missing and this runs as
# root; stops at once, naming them, when it does not.
#
# Last, the big-endian target: s390x cross-built, its tests under qemu-user
# (scripts/targets.sh linux-s390x).
#
# The last line is the verdict for the whole run, "N passed, M failed", with
# the skipped tests and their reasons listed just above it; the exit code is
# 1 when anything failed.
#   JOBS=N  parallel build and test jobs (default: the number of CPUs)
#   FUZZ_SECONDS=N  seconds per fuzz target (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake
  g++
  make
  pkg-config
  libgtest-dev
  libvterm-dev
  tmux
  clang-16
  libclang-rt-16-dev
  fiu-utils
  libfiu-dev
  mandoc
  man-db
  strace
  util-linux
  time
  binutils
  screen
  locales
  libncurses-dev
  ncurses-base
  ncurses-term
  acl
  attr
  dosfstools
  fusefat
  ntfs-3g
  xfsprogs
  btrfs-progs
  e2fsprogs
  sshfs
  openssh-server
  openssh-client
  unzip
  g++-mingw-w64-x86-64-posix
  googletest
  wine
  wine64
  lintian
)
bash scripts/need-packages.sh "${packages[@]}" || exit 1

jobs=${JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
results=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-test.XXXXXX")
trap 'rm -rf "$results"' EXIT

source scripts/verdict.sh
passed=0
failed=0
failures=()
skips=()
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  failures+=("$1")
}
skip() { skips+=("$1: ${2:-no reason given}"); }

# Counts one preset's tests from CTest's JUnit file: a test passed, failed
# or was skipped; a skipped test's reason is the text GoogleTest printed
# after "Skipped".
count_junit() {
  count_results "$1: " < <(awk -f scripts/junit-cases.awk "$2")
}

# Counts a workflow preset's CTest results; a failure the test list does not
# show (no tests found, a crash of CTest) counts once.
count_workflow() {
  local preset=$1 status=$2 junit=$3
  if [ -f "$junit" ]; then
    count_junit "$preset" "$junit"
    if [ "$status" != 0 ] && ! grep -q 'status="fail"' "$junit"; then
      fail "$preset: the workflow ended with exit code $status"
    fi
  else
    fail "$preset: the configure or the build (no test ran)"
  fi
}

# Checks one release archive with scripts/check-archive.sh.
check_archive() {
  local what=$1 archive=$2
  if bash scripts/check-archive.sh "$archive"; then
    echo "== $archive converts the sample"
    pass
  else
    fail "release archive: $archive"
  fi
}

# Wine's environment as the build's tests have it (cmake/wine_env.sh), in a
# prefix of this run's own: quiet, no Mono or Gecko (the program needs
# neither, and their installers would ask on a display), and no menu
# entries or desktop folders in the home directory.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
WINEPREFIX=$results/wine
export WINEPREFIX
source scripts/wine_server.sh
trap 'end_wine; rm -rf "$results"' EXIT
echo "== windows: wine prefix (wineboot -i) and the windows presets"
# Wine maps Windows names to Unix ones through the locale: a UTF-8 one, the
# same whatever the caller's (the tests' own runs of wine get it from the
# build).
if ! LC_ALL=C.UTF-8 timeout 300 wineboot -i >/dev/null 2>&1 </dev/null; then
  fail "windows: wineboot could not make a wine prefix"
else
  # The first wine process of a session lends its standard error to wine's
  # own programs for as long as the session lasts, and whoever reads that
  # output waits for its end (tests/win32/wine_session.cmake). So once the
  # prefix is made and its server gone, one session of this run's own is
  # started with its output on the null device and kept up for every later
  # wine run, and ended with the run.
  wineserver -w
  wineserver -p || true
  LC_ALL=C.UTF-8 wineboot >/dev/null 2>&1 </dev/null || true
  junit=$PWD/build/windows/junit.xml
  rm -f "$junit" build/windows/korvconv-*.zip
  status=0
  # The workflow's steps one by one: the build and the tests JOBS at a
  # time, and the ZIP made even when a test failed, to be checked on its
  # own.
  if cmake --preset windows && cmake --build --preset windows -j "$jobs"; then
    ctest --preset windows -j "$jobs" || status=$?
    cpack --preset windows || true  # a missing ZIP is counted below
  else
    status=1
  fi
  count_workflow windows "$status" "$junit"
  archives=(build/windows/korvconv-*-windows-x86_64.zip)
  if [ -f "${archives[0]}" ]; then
    check_archive windows "${archives[0]}"
  else
    fail "release archive: no Windows ZIP"
  fi
  if [ -f build/windows/converter/korvconv.exe ]; then
    export KORV_WINDOWS_EXE=$PWD/build/windows/converter/korvconv.exe
  fi
fi

for preset in default asan; do
  echo "== $preset: build and tests (cmake --workflow --preset $preset)"
  junit=$PWD/build/$preset/junit.xml
  rm -f "$junit"
  status=0
  cmake --workflow --preset "$preset" || status=$?
  count_workflow "$preset" "$status" "$junit"
done

echo "== fuzz: each target for ${FUZZ_SECONDS:-10} s (fuzz/run.sh)"
status=0
fuzz/run.sh 2>&1 | tee "$results/fuzz.log" || status=$?
fuzz_passed=$(grep -cE '^== fuzz [^ ]+: ' "$results/fuzz.log" || true)
for ((i = 0; i < fuzz_passed; i++)); do pass; done
while read -r target; do
  fail "fuzz: $target"
done < <(sed -n 's/^== fuzz \([^ ]*\) FAILED.*/\1/p' "$results/fuzz.log")
if [ "$status" != 0 ] && ! grep -q ' FAILED' "$results/fuzz.log"; then
  fail "fuzz: the build or the run (exit code $status)"
fi

echo "== release archive and Debian package (cmake --workflow --preset static)"
rm -f build/static/korvconv-*.tar.gz build/static/korvconv_*.deb
if cmake --workflow --preset static; then
  archives=(build/static/korvconv-*-linux-x86_64.tar.gz)
  check_archive linux "${archives[0]}"
  packages=(build/static/korvconv_*_amd64.deb)
  if [ -f "${packages[0]}" ]; then
    check_archive debian "${packages[0]}"
  else
    fail "Debian package: none was made"
  fi
else
  fail "release archive: the static build or cpack"
fi

# The big-endian machine: s390x, cross-built, its tests under qemu-user
# (scripts/targets.sh, which installs and registers what it needs). Only
# there does the code meet a byte order other than x86's. The other
# targets: bash scripts/targets.sh.
echo "== linux-s390x: the big-endian build and its tests under qemu-user (scripts/targets.sh)"
: >"$results/targets"
KORV_TARGET_RESULTS=$results/targets bash scripts/targets.sh linux-s390x || true
count_results "" <"$results/targets"
[ -s "$results/targets" ] || fail "linux-s390x: scripts/targets.sh counted nothing"

print_verdict
