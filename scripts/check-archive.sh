#!/usr/bin/env bash
# Checks a release archive as a sysop meets it: it unpacks into one
# directory holding the README (with every file it links or shows), the
# sample add-on directory and a static binary (and, on Linux, the manual
# page; in the Windows ZIP, as korvconv.html), and that binary, copied into a copy of the sample, converts it with
# the handle typed on standard input to the expected KORVELLA.DAT, byte for
# byte. The Windows ZIP's korvconv.exe runs under wine (WINEPREFIX a prefix
# made by wineboot -i), in a UTF-8 locale whatever the caller's is.
# The Debian package is checked for its files and control fields, installed
# with dpkg --root into a throw-away root, and its /usr/bin/korvconv run
# with -C on a copy of the installed sample from another directory; then it
# is removed again, and lintian (when installed) must find no error in it.
# Every archive is for one machine, which its name gives
# (korvconv-VERSION-linux-aarch64.tar.gz, korvconv_VERSION_arm64.deb,
# korvconv-VERSION-windows-x86.zip, ...): its program must be built for
# that machine, and it runs here as it is, under qemu-user through
# binfmt_misc (scripts/targets.sh registers it, and gives it the machine's
# own character set converters), or under wine.
# Prints one line per failed check.
# Usage: bash scripts/check-archive.sh build/static/korvconv-VERSION-linux-x86_64.tar.gz
#        bash scripts/check-archive.sh build/static/korvconv_VERSION_amd64.deb
#        bash scripts/check-archive.sh build/windows/korvconv-VERSION-windows-x86_64.zip
#        bash scripts/check-archive.sh build/linux-arm64/korvconv_VERSION_arm64.deb
set -euo pipefail

archive=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "archive: $*" >&2
  failed=1
}

# dpkg into the throw-away root; a user who is not root may do that too,
# the files then being theirs (dpkg wants ldconfig and start-stop-daemon on
# the PATH, which a user's PATH may lack).
dpkg_into() {
  local into=$1
  shift
  local as_user=()
  [ "$(id -u)" = 0 ] || as_user=(--force-not-root)
  PATH=$PATH:/usr/sbin:/sbin dpkg "${as_user[@]}" --root="$into" --log=/dev/null "$@"
}

# The machine an archive's name gives, as readelf -h (Linux: its
# Machine line, and for ARM the hard-float ABI of its Flags line) or
# objdump -f (Windows: the file format) names it.
machine_of_name() {
  case $1 in
    *-linux-x86_64 | *_amd64) echo "Advanced Micro Devices X86-64" ;;
    *-linux-aarch64 | *_arm64) echo "AArch64" ;;
    *-linux-armv7l | *_armhf) echo "ARM hard-float ABI" ;;
    *-linux-i686 | *_i386) echo "Intel 80386" ;;
    *-windows-x86_64) echo "pei-x86-64" ;;
    *-windows-x86) echo "pei-i386" ;;
    *) echo "unknown machine" ;;
  esac
}

# The machine a program is built for, named as machine_of_name names it.
machine_of_program() {
  if [ "$(head -c 2 "$1")" = MZ ]; then
    x86_64-w64-mingw32-objdump -f "$1" | sed -n 's/.*file format //p'
    return
  fi
  local header machine
  header=$(readelf -h "$1")
  machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
  if grep -q 'hard-float ABI' <<<"$header"; then machine+=" hard-float ABI"; fi
  echo "$machine"
}

# The Debian package's own checks; on success the program and the sample
# are those installed in the throw-away root.
check_deb() {
  local listing control
  listing=$(dpkg-deb -c "$archive" | awk '{ print $1, $2, $6 }')
  local expected=(
    "-rwxr-xr-x root/root ./usr/bin/korvconv"
    "-rw-r--r-- root/root ./usr/share/man/man1/korvconv.1.gz"
    "-rw-r--r-- root/root ./usr/share/doc/korvconv/README.md"
    "-rw-r--r-- root/root ./usr/share/doc/korvconv/docs/screenshot-prompt.png"
    "-rw-r--r-- root/root ./usr/share/doc/korvconv/docs/screenshot.png"
    "-rw-r--r-- root/root ./usr/share/doc/korvconv/copyright"
    "-rw-r--r-- root/root ./usr/share/doc/korvconv/changelog.gz"
    "-rw-r--r-- root/root ./usr/share/doc/korvconv/examples/sample/KORVELLA.CFG"
    "-rw-r--r-- root/root ./usr/share/lintian/overrides/korvconv"
  )
  local files
  files=$(grep -v '^d' <<<"$listing" | sort)
  [ "$files" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
    fail "the package's files differ from the expected ones:"$'\n'"$files"
  local version=${top#korvconv_}
  local arch=${version##*_}
  version=${version%_*}
  control=$(dpkg-deb -f "$archive" Package Version Architecture Maintainer Depends)
  [ "$control" = $'Package: korvconv\nVersion: '"$version"$'\nArchitecture: '"$arch"$'\n'"$(
    dpkg-deb -f "$archive" Maintainer | sed 's/^/Maintainer: /')" ] ||
    fail "control fields: $control"
  # Each output is taken whole before it is searched: under pipefail a grep
  # -q that stops at the first match makes its writer fail on the closed
  # pipe, as often as the machine lets the writer lag behind.
  grep -q 'korvconv -C' <<<"$(dpkg-deb -f "$archive" Description)" ||
    fail "the description does not say how to run it"

  local root=$work/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  # A package of another machine goes into a root that knows that machine.
  [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg_into "$root" --add-architecture "$arch"
  if ! dpkg_into "$root" -i "$archive" >"$work/dpkg.log" 2>&1; then
    fail "dpkg --root could not install it: $(cat "$work/dpkg.log")"
    return
  fi
  grep -q '^\.Nm korvconv' <<<"$(zcat "$root/usr/share/man/man1/korvconv.1.gz")" ||
    fail "the compressed manual page is not the page"
  [ "$(zcat "$root/usr/share/doc/korvconv/changelog.gz" | head -1)" = \
    "korvconv ($version) unstable; urgency=medium" ] || fail "the changelog names another version"
  program=usr/bin/korvconv
  sample=usr/share/doc/korvconv/examples/sample
  root_of_deb=$root
  # A directory that is none ends the run with 3 and touches nothing.
  local status=0 err
  err=$("$root/$program" -C "$work/nowhere" 2>&1 </dev/null) || status=$?
  [ "$status" = 3 ] && [ "$err" = "korvconv: $work/nowhere: no such directory" ] ||
    fail "-C on a missing directory: exit $status, $err"
}

remove_deb() {
  dpkg_into "$root_of_deb" -r korvconv >"$work/dpkg.log" 2>&1 ||
    fail "dpkg --root could not remove it: $(cat "$work/dpkg.log")"
  [ ! -e "$root_of_deb/usr/bin/korvconv" ] && [ ! -e "$root_of_deb/usr/share/man/man1/korvconv.1.gz" ] ||
    fail "the removal left the package's files"
  if command -v lintian >/dev/null; then
    # Its temporary files in the work directory: lintian leaves some.
    TMPDIR=$work lintian --fail-on error "$archive" >"$work/lintian.log" 2>&1 ||
      fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
  else
    echo "archive: lintian is not installed: the package was not linted" >&2
  fi
}

case $archive in
  *.deb)
    top=$(basename "$archive" .deb)
    check_deb
    ((failed == 0)) || exit 1
    root=$root_of_deb
    readme=usr/share/doc/korvconv/README.md
    files=("$program" "$readme" "$sample/KORVELLA.CFG")
    ;;
  *.zip)
    top=$(basename "$archive" .zip)
    unzip -q "$archive" -d "$work"
    root=$work/$top
    program=korvconv.exe
    sample=sample
    readme=README.md
    files=(korvconv.exe README.md korvconv.html sample/KORVELLA.CFG)
    ;;
  *)
    top=$(basename "$archive" .tar.gz)
    tar -xzf "$archive" -C "$work"
    root=$work/$top
    program=bin/korvconv
    sample=share/doc/korvconv/examples/sample
    readme=share/doc/korvconv/README.md
    files=(bin/korvconv share/man/man1/korvconv.1 share/doc/korvconv/README.md
           share/doc/korvconv/examples/sample/KORVELLA.CFG)
    ;;
esac
for file in "${files[@]}"; do
  [ -f "$root/$file" ] || fail "no $top/$file"
done
if [ -z "${root_of_deb:-}" ] && [ "$(ls "$work")" != "$top" ]; then
  fail "unpacks into more than $top/: $(ls "$work" | tr '\n' ' ')"
fi
((failed == 0)) || exit 1
# Every file the README links or shows (a Markdown target that is no URL
# and no anchor) is in the archive beside it.
while read -r target; do
  [ -e "$(dirname "$root/$readme")/$target" ] || fail "$readme links $target, which is not in $top/"
done < <(grep -o '](\([^)#]*\))' "$root/$readme" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' || true)
((failed == 0)) || exit 1

machine=$(machine_of_name "$top")
built_for=$(machine_of_program "$root/$program")
[ "$built_for" = "$machine" ] || fail "$program is built for $built_for, not for $machine"
((failed == 0)) || exit 1

addon=$work/addon
cp -r "$root/$sample" "$addon"
status=0
if [ "$program" = korvconv.exe ]; then
  # Static: no DLL but Windows' own.
  dlls=$(x86_64-w64-mingw32-objdump -p "$root/$program" | sed -n 's/^\tDLL Name: //p' |
         tr '[:upper:]' '[:lower:]' | grep -vxE '(kernel32|msvcrt|user32|advapi32)\.dll' || true)
  [ -z "$dlls" ] || fail "korvconv.exe needs DLLs beyond Windows' own: $dlls"
  cp "$root/$program" "$addon/korvconv.exe"
  # Wine maps names to Unix ones through the locale's character set.
  (cd "$addon" && printf 'sysop\n\n' | LC_ALL=C.UTF-8 WINEDEBUG=-all wine ./korvconv.exe \
    >"$work/screen") || status=$?
else
  # Static: no program interpreter (dynamic loader) is asked for.
  if grep -q INTERP <<<"$(readelf -l "$root/$program")"; then
    fail "$program is linked dynamically"
  fi
  if [ -n "${root_of_deb:-}" ]; then
    # Installed on PATH: it works on the directory -C names, from elsewhere.
    (cd "$work" && printf 'sysop\n\n' | "$root/$program" -C "$addon" >"$work/screen") || status=$?
    [ ! -e "$root/usr/bin/KORVELLA.DAT" ] && [ ! -e "$work/KORVELLA.DAT" ] ||
      fail "the run wrote beside the binary or in the current directory"
  else
    cp "$root/$program" "$addon/korvconv"
    (cd "$addon" && printf 'sysop\n\n' | ./korvconv >"$work/screen") || status=$?
  fi
fi
[ "$status" = 0 ] || fail "the conversion of the sample ended with exit code $status"

# The sample's fields in the new order, the handle in capitals, CR LF after
# each line and nothing after the last.
printf '%s\r\n' 'C:\DOORS\LORD\' 'C:\DOORS\LORD\KORVELLA\' SYSOP 'Ironhold Keep BBS' \
  Ravenshadow 'Marta Okonkwo' 7 11 2 1234567 125000 42 1500 >"$work/expected"
if ! cmp -s "$work/expected" "$addon/KORVELLA.DAT" 2>/dev/null; then
  fail "KORVELLA.DAT of the sample differs from the expected bytes:"
  diff <(od -c "$work/expected") <(od -c "$addon/KORVELLA.DAT" 2>&1) >&2 || true
fi
cmp -s "$root/$sample/KORVELLA.CFG" "$addon/KORVELLA.CFG" ||
  fail "the conversion changed KORVELLA.CFG"
[ -z "${root_of_deb:-}" ] || remove_deb
exit "$failed"
