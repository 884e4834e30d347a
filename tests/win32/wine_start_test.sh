#!/bin/sh
# wine_start.sh against stand-ins for wine: a start wine ends at once with
# status 1 is made once more; a slower failure, and any other status, is
# the program's and comes back as it was, after one start.
set -u
starter=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A stand-in wine: counts its starts in $work/starts, then does what its
# first argument says ("fail-first": status 1 at once on the first start).
cat >"$work/wine" <<'STANDIN'
#!/bin/sh
echo x >>"$STARTS"
case $1 in
  fail-first) [ "$(wc -l <"$STARTS")" -gt 1 ] || exit 1; echo ran ;;
  slow-fail) sleep 2; exit 1 ;;
  status-3) exit 3 ;;
esac
STANDIN
chmod +x "$work/wine"

check() {  # name, program word, wanted status, wanted starts, wanted stdout
  : >"$work/starts"
  # A stand-in's start is quick, but a loaded machine may take its time.
  out=$(KORV_WINE_QUICK_MS=1000 STARTS=$work/starts /bin/sh "$starter" "$work/wine" "$2" 2>"$work/err")
  status=$?
  starts=$(wc -l <"$work/starts")
  if [ "$status" -ne "$3" ] || [ "$starts" -ne "$4" ] || [ "$out" != "$5" ]; then
    echo "FAIL $1: status $status (want $3), starts $starts (want $4), stdout '$out' (want '$5')"
    cat "$work/err"
    failed=1
  fi
}

check "a start ended at once is made again" fail-first 0 2 ran
check "a slow failure is the program's" slow-fail 1 1 ""
check "another status comes back as it was" status-3 3 1 ""
grep -q "starting it again" "$work/err" && {
  echo "FAIL: the last run said it started again"; failed=1; }
exit "$failed"
