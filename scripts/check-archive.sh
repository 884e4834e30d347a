#!/usr/bin/env bash
# Checks the release archive as a sysop meets it: it unpacks into one
# directory holding the manual page, the README, the sample add-on directory
# and a static binary, and that binary, copied into a copy of the sample,
# converts it with the handle typed on standard input to the expected
# KORVELLA.DAT, byte for byte. Prints one line per failed check.
# Usage: bash scripts/check-archive.sh build/static/korvconv-VERSION-linux-x86_64.tar.gz
set -euo pipefail

archive=$(realpath "$1")
top=$(basename "$archive" .tar.gz)
work=$(mktemp -d "${TMPDIR:-/tmp}/korvconv-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "archive: $*" >&2
  failed=1
}

tar -xzf "$archive" -C "$work"
root=$work/$top
for file in bin/korvconv share/man/man1/korvconv.1 share/doc/korvconv/README.md \
            share/doc/korvconv/examples/sample/KORVELLA.CFG; do
  [ -f "$root/$file" ] || fail "no $top/$file"
done
if [ "$(ls "$work")" != "$top" ]; then
  fail "unpacks into more than $top/: $(ls "$work" | tr '\n' ' ')"
fi
((failed == 0)) || exit 1

# Static: no program interpreter (dynamic loader) is asked for.
if readelf -l "$root/bin/korvconv" | grep -q INTERP; then
  fail "bin/korvconv is linked dynamically"
fi

addon=$work/addon
cp -r "$root/share/doc/korvconv/examples/sample" "$addon"
cp "$root/bin/korvconv" "$addon/korvconv"
status=0
(cd "$addon" && printf 'sysop\n\n' | ./korvconv >"$work/screen") || status=$?
[ "$status" = 0 ] || fail "the conversion of the sample ended with exit code $status"

# The sample's fields in the new order, the handle in capitals, CR LF after
# each line and nothing after the last.
printf '%s\r\n' 'C:\DOORS\LORD\' 'C:\DOORS\LORD\KORVELLA\' SYSOP 'Ironhold Keep BBS' \
  Ravenshadow 'Marta Okonkwo' 7 11 2 1234567 125000 42 1500 >"$work/expected"
if ! cmp -s "$work/expected" "$addon/KORVELLA.DAT" 2>/dev/null; then
  fail "KORVELLA.DAT of the sample differs from the expected bytes:"
  diff <(od -c "$work/expected") <(od -c "$addon/KORVELLA.DAT" 2>&1) >&2 || true
fi
cmp -s "$root/share/doc/korvconv/examples/sample/KORVELLA.CFG" "$addon/KORVELLA.CFG" ||
  fail "the conversion changed KORVELLA.CFG"
exit "$failed"
