#!/usr/bin/env bash
# Builds, tests and packages korvconv for the other machines BBSes run on,
# each through its workflow preset's steps:
#
#   linux-arm64   64-bit ARM; tests under qemu-user           TGZ and .deb
#   linux-armhf   32-bit ARMv7, hard float; under qemu-user   TGZ and .deb
#   linux-i386    32-bit x86; its programs run here as they are   TGZ and .deb
#   linux-s390x   the big-endian machine; under qemu-user     tests only
#   windows-x86   32-bit Windows; tests under 32-bit wine     ZIP
#
# For each target it installs what that target needs (as root; otherwise it
# names the packages and stops), then configures, builds and runs every test
# of the target's preset, makes its release archives and checks them
# (scripts/check-archive.sh), and shows the sample's conversion by the
# target's binary (the one its archives hold) in an 80x25 tmux window
# beside the x86-64 build's (the static preset, built first): the two
# screens, colours included, must be the same. Once the 32-bit Windows
# build is made, the Linux targets' suites compare its console under wine
# with their own screen too (KORV_WINDOWS_EXE). A Linux target's libraries
# come from a library root of its Debian architecture
# (scripts/target-root.sh).
#
# The emulated machines' programs, and every program they start, run under
# qemu-user through binfmt_misc: this script registers the machines it
# needs with the kernel (mounting binfmt_misc where it is not), as root, and
# says so. Each is registered without binfmt's "open the binary" flag, which
# would hand a program started with standard input closed its own file as
# standard input; a registration that has the flag is made again without it.
# The 32-bit Windows tests run in a 32-bit wine prefix, the build's own
# (WINEARCH=win32, build/windows-x86/wine).
#
# The last line is the verdict, "N passed, M failed", with the failures and
# the skipped tests (and their reasons) listed above it; the exit code is 1
# when anything failed.
# Usage: bash scripts/targets.sh [TARGET...]   (default: every target)
#   JOBS=N  parallel build and test jobs (default: the number of CPUs)
#   KORV_TARGET_RESULTS=FILE  each result also appended to FILE as a line
#     "pass|fail|skip", a tab, the name, a tab, the reason (scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

every=(windows-x86 linux-arm64 linux-armhf linux-i386 linux-s390x)
if (($#)); then targets=("$@"); else targets=("${every[@]}"); fi
jobs=${JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# The Debian architecture, the qemu-user machine (none where the programs
# run here as they are) and the libraries' directory of a Linux target.
declare -A deb_arch=([linux-arm64]=arm64 [linux-armhf]=armhf [linux-i386]=i386 [linux-s390x]=s390x)
declare -A qemu_machine=([linux-arm64]=aarch64 [linux-armhf]=arm [linux-i386]="" [linux-s390x]=s390x)
declare -A multiarch=([linux-arm64]=aarch64-linux-gnu [linux-armhf]=arm-linux-gnueabihf
                      [linux-i386]=i386-linux-gnu [linux-s390x]=s390x-linux-gnu)

for target in "${targets[@]}"; do
  [[ -v deb_arch[$target] || $target == windows-x86 ]] ||
    { echo "targets.sh: no target $target (${every[*]})" >&2; exit 2; }
done

# What the suites use on every machine is scripts/test.sh's list (its tools:
# tmux, strace, the file systems...); each target adds its own.
mapfile -t packages < <(sed -n '/^packages=(/,/^)/s/^  \([a-z0-9][a-z0-9.+:-]*\)$/\1/p' scripts/test.sh)
foreign=()
for target in "${targets[@]}"; do
  case $target in
    windows-x86) packages+=(g++-mingw-w64-i686-posix wine32:i386); foreign+=(i386) ;;
    linux-i386)
      # The static program loads the character set converters of the
      # machine's own C library.
      packages+=(crossbuild-essential-i386 libc6:i386); foreign+=(i386) ;;
    *) packages+=("crossbuild-essential-${deb_arch[$target]}" qemu-user-static) ;;
  esac
done
for arch in "${foreign[@]}"; do
  grep -qx "$arch" <<<"$(dpkg --print-foreign-architectures)" && continue
  if [ "$(id -u)" != 0 ]; then
    echo "== dpkg does not know the architecture $arch; as root: dpkg --add-architecture $arch" >&2
    exit 1
  fi
  echo "== dpkg --add-architecture $arch (for the packages of that architecture)"
  dpkg --add-architecture "$arch"
done
bash scripts/need-packages.sh "${packages[@]}" || exit 1

results=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-targets.XXXXXX")
cleanup() { rm -rf "$results"; }
trap cleanup EXIT
source scripts/verdict.sh
source scripts/wine_server.sh
passed=0
failed=0
failures=()
skips=()
record() {
  [ -z "${KORV_TARGET_RESULTS:-}" ] || printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >>"$KORV_TARGET_RESULTS"
}
pass() { passed=$((passed + 1)); record pass "$1"; }
fail() {
  failed=$((failed + 1))
  failures+=("$1")
  record fail "$1"
}
skip() {
  skips+=("$1: ${2:-no reason given}")
  record skip "$1" "${2:-}"
}

# Counts one preset's tests from CTest's JUnit file; a failure the file
# does not show (no tests found, a crash of CTest) counts once.
count_tests() {
  local target=$1 status=$2 junit=build/$1/junit.xml
  if [ ! -f "$junit" ]; then
    fail "$target: the configure or the build (no test ran)"
    return
  fi
  count_results "$target: " < <(awk -f scripts/junit-cases.awk "$junit")
  if [ "$status" != 0 ] && ! grep -q 'status="fail"' "$junit"; then
    fail "$target: ctest ended with exit code $status"
  fi
}

check_archive() {
  if env "${target_env[@]}" bash scripts/check-archive.sh "$1"; then
    echo "== $1 converts the sample"
    pass "release archive: $1"
  else
    fail "release archive: $1"
  fi
}

# binfmt_misc's entry for a qemu-user machine, from qemu-user-static's own
# (/usr/lib/binfmt.d/qemu-MACHINE.conf) with the flags P (argv[0] kept) and
# F (qemu opened now, so that it serves in every mount namespace).
register_machine() {
  local machine=$1 dir=/proc/sys/fs/binfmt_misc conf entry
  conf=/usr/lib/binfmt.d/qemu-$machine.conf
  entry=$dir/qemu-$machine
  if [ -f "$entry" ] && grep -q '^enabled' "$entry" && ! grep -q '^flags:.*O' "$entry"; then
    return 0
  fi
  if [ "$(id -u)" != 0 ]; then
    echo "== qemu-user is not registered for $machine programs (binfmt_misc): run this as root" >&2
    return 1
  fi
  if [ ! -f "$dir/status" ]; then
    echo "== mount -t binfmt_misc binfmt_misc $dir"
    mount -t binfmt_misc binfmt_misc "$dir" || return 1
  fi
  if [ -f "$entry" ]; then
    echo "== binfmt_misc: qemu-$machine registered again, without the flag that opens the binary"
    echo -1 >"$entry"
  else
    echo "== binfmt_misc: qemu-$machine registered for $machine programs"
  fi
  sed 's/:[A-Z]*$/:PF/' "$conf" >"$dir/register"
}

# What the emulated programs of the target at hand are run with, besides
# the caller's environment.
target_env=()

# The x86-64 build every target's screen is held against.
reference=build/static/converter/korvconv
echo "== static: the x86-64 build the screens are held against (cmake --workflow --preset static)"
rm -f build/static/korvconv-*.tar.gz build/static/korvconv_*.deb
if ! cmake --workflow --preset static >"$results/static.log" 2>&1; then
  cat "$results/static.log"
  fail "static: the x86-64 build"
fi

# Prints what an 80x25 tmux window shows, colours included, at the prompt
# and after the pause, while PROGRAM converts a copy of the sample.
# Each wait ends when the text is there (60 s at most). The server's socket
# is in the results directory, which goes at the end with what is in it.
screens_of() {
  local program=$1 addon=$2 server=$results/tmux.socket step
  cp -r examples/sample "$addon"
  cp "$program" "$addon/"
  tmux -S "$server" -f /dev/null new-session -d -x 80 -y 25 -s run \
    "cd '$addon' && env LANG=C.UTF-8 TERM=tmux-256color ${target_env[*]} ./$(basename "$program"); echo; echo ENDED; sleep 60"
  for step in "here:|sysop Enter" "PAUSE|Space" "ENDED|"; do
    local text=${step%%|*} keys=${step#*|} i
    for ((i = 0; i < 600; i++)); do
      grep -q "$text" <<<"$(tmux -S "$server" capture-pane -p -t run)" && break
      sleep 0.1
    done
    tmux -S "$server" capture-pane -p -e -t run
    [ -z "$keys" ] || tmux -S "$server" send-keys -t run $keys
  done
  tmux -S "$server" kill-server 2>/dev/null || true
}

# The target's binary draws the x86-64 build's screens, in the same
# directory (the screens show its name).
check_screens() {
  local target=$1 program=$2
  screens_of "$reference" "$results/addon" >"$results/x86_64.screens"
  rm -rf "$results/addon"
  screens_of "$program" "$results/addon" >"$results/$target.screens"
  rm -rf "$results/addon"
  if grep -q ENDED "$results/$target.screens" &&
     cmp -s "$results/x86_64.screens" "$results/$target.screens"; then
    echo "== $target: the sample's screens are the x86-64 build's"
    pass "$target: the sample's screens in tmux"
  else
    diff "$results/x86_64.screens" "$results/$target.screens" | head -40 >&2 || true
    fail "$target: the sample's screens in tmux differ from the x86-64 build's"
  fi
}

# The 32-bit wine prefix the target's build has for its own
# (build/windows-x86/wine, made once, as cmake/wine_env.sh has it), with
# one session of this run's own kept up while it runs (scripts/test.sh
# says why) and ended with it.
start_wine32() {
  export WINEPREFIX=$PWD/build/windows-x86/wine WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  mkdir -p build/windows-x86
  LC_ALL=C.UTF-8 timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || return 1
  wineserver -w
  wineserver -p || true
  trap 'end_wine; cleanup' EXIT
  LC_ALL=C.UTF-8 wineboot >/dev/null 2>&1 </dev/null || true
}

run_target() {
  local target=$1 status=0 archives=()
  echo "== $target: build, tests and archives (the steps of cmake --workflow --preset $target)"
  case $target in
    windows-x86)
      if ! start_wine32; then
        fail "$target: wineboot could not make a 32-bit wine prefix"
        return
      fi
      ;;
    *)
      local arch=${deb_arch[$target]} machine=${qemu_machine[$target]}
      if ! bash scripts/target-root.sh "$arch" "build/roots/$arch"; then
        fail "$target: its library root (scripts/target-root.sh)"
        return
      fi
      if [ -n "$machine" ] && ! register_machine "$machine"; then
        fail "$target: qemu-user for its programs (binfmt_misc)"
        return
      fi
      # The emulated programs load the target's own character set
      # converters (cmake/linux-cross.cmake says why not QEMU_LD_PREFIX).
      if [ -n "$machine" ]; then
        local root=$PWD/build/roots/$arch libs=${multiarch[$target]}
        target_env=("GCONV_PATH=$root/usr/lib/$libs/gconv"
                    "LD_LIBRARY_PATH=$root/lib/$libs:$root/usr/lib/$libs")
      fi
      ;;
  esac
  rm -f "build/$target/junit.xml" build/"$target"/korvconv[-_]*.{tar.gz,deb,zip}
  # The steps one by one: the archives made even when a test failed.
  if cmake --preset "$target" && cmake --build --preset "$target"; then
    ctest --preset "$target" -j "$jobs" || status=$?
    [ "$target" = linux-s390x ] || cpack --preset "$target" || true
  else
    status=1
  fi
  count_tests "$target" "$status"
  case $target in
    windows-x86) archives=(build/"$target"/korvconv-*-windows-x86.zip) ;;
    linux-s390x) ;;
    *) archives=(build/"$target"/korvconv-*.tar.gz build/"$target"/korvconv_*.deb) ;;
  esac
  for archive in "${archives[@]}"; do
    if [ -f "$archive" ]; then check_archive "$archive"; else fail "$target: no archive $archive"; fi
  done
  if [ "$target" = windows-x86 ]; then
    [ ! -f "build/$target/converter/korvconv.exe" ] ||
      export KORV_WINDOWS_EXE=$PWD/build/$target/converter/korvconv.exe
  elif [ -f "$reference" ] && [ -f "build/$target/converter/korvconv" ]; then
    check_screens "$target" "build/$target/converter/korvconv"
  fi
  target_env=()
}

for target in "${targets[@]}"; do
  run_target "$target"
done

print_verdict
