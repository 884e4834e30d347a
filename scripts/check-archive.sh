#!/usr/bin/env bash
# Checks a release archive as a sysop meets it: it unpacks into one
# directory holding the README (with every file it links or shows), the
# sample add-on directory and a static binary (and, on Linux, the manual
# page), and that binary, copied into a copy of the sample, converts it with
# the handle typed on standard input to the expected KORVELLA.DAT, byte for
# byte. The Windows ZIP's korvconv.exe runs under wine (WINEPREFIX a prefix
# made by wineboot -i), in a UTF-8 locale whatever the caller's is. Prints
# one line per failed check.
# Usage: bash scripts/check-archive.sh build/static/korvconv-VERSION-linux-x86_64.tar.gz
#        bash scripts/check-archive.sh build/windows/korvconv-VERSION-windows-x86_64.zip
set -euo pipefail

archive=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "archive: $*" >&2
  failed=1
}

case $archive in
  *.zip)
    top=$(basename "$archive" .zip)
    unzip -q "$archive" -d "$work"
    program=korvconv.exe
    sample=sample
    readme=README.md
    files=(korvconv.exe README.md sample/KORVELLA.CFG)
    ;;
  *)
    top=$(basename "$archive" .tar.gz)
    tar -xzf "$archive" -C "$work"
    program=bin/korvconv
    sample=share/doc/korvconv/examples/sample
    readme=share/doc/korvconv/README.md
    files=(bin/korvconv share/man/man1/korvconv.1 share/doc/korvconv/README.md
           share/doc/korvconv/examples/sample/KORVELLA.CFG)
    ;;
esac
root=$work/$top
for file in "${files[@]}"; do
  [ -f "$root/$file" ] || fail "no $top/$file"
done
if [ "$(ls "$work")" != "$top" ]; then
  fail "unpacks into more than $top/: $(ls "$work" | tr '\n' ' ')"
fi
((failed == 0)) || exit 1
# Every file the README links or shows (a Markdown target that is no URL
# and no anchor) is in the archive beside it.
while read -r target; do
  [ -e "$(dirname "$root/$readme")/$target" ] || fail "$readme links $target, which is not in $top/"
done < <(grep -o '](\([^)#]*\))' "$root/$readme" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*:' || true)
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
  if readelf -l "$root/$program" | grep -q INTERP; then
    fail "$program is linked dynamically"
  fi
  cp "$root/$program" "$addon/korvconv"
  (cd "$addon" && printf 'sysop\n\n' | ./korvconv >"$work/screen") || status=$?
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
exit "$failed"
