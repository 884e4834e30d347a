#!/bin/sh
# wine_start.sh against stand-ins for wine: a start that ends with status 1
# having written nothing is made once more, however long it took; a failure
# after the program wrote anything, and any other status, is the program's
# and comes back as it was, after one start.
set -u
starter=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A stand-in wine: counts its starts in $work/starts, then does what its
# first argument says ("fail-first": status 1 without a word on the first
# start, at once or after a while).
cat >"$work/wine" <<'STANDIN'
#!/bin/sh
echo x >>"$STARTS"
first() { [ "$(wc -l <"$STARTS")" -eq 1 ]; }
case $1 in
  fail-first) first && exit 1; echo ran ;;
  slow-fail-first) first && { sleep 1; exit 1; }; echo ran ;;
  wrote-then-failed) echo ran; exit 1 ;;
  complained-then-failed) echo "no such file" >&2; exit 1 ;;
  status-3) exit 3 ;;
esac
STANDIN
chmod +x "$work/wine"

check() {  # name, program word, wanted status, wanted starts, wanted stdout
  : >"$work/starts"
  out=$(STARTS=$work/starts /bin/sh "$starter" "$work/wine" "$2" 2>"$work/err")
  status=$?
  starts=$(wc -l <"$work/starts")
  if [ "$status" -ne "$3" ] || [ "$starts" -ne "$4" ] || [ "$out" != "$5" ]; then
    echo "FAIL $1: status $status (want $3), starts $starts (want $4), stdout '$out' (want '$5')"
    cat "$work/err"
    failed=1
  fi
}

check "a start ended without a word is made again" fail-first 0 2 ran
check "so is one that took its time" slow-fail-first 0 2 ran
check "a failure after output is the program's" wrote-then-failed 1 1 ran
check "so is one after an error line" complained-then-failed 1 1 ""
check "another status comes back as it was" status-3 3 1 ""
grep -q "starting it again" "$work/err" && {
  echo "FAIL: the last run said it started again"; failed=1; }
exit "$failed"
