#!/bin/sh
# Runs a Windows test program under wine: wine_start.sh WINE PROGRAM ARGS...
# Now and then wine ends a start with status 1 before any program has run,
# and writes nothing. A test program always writes something (GoogleTest
# names the run first), so a start that ended with status 1 having written
# nothing at all is made once more, and said on standard error; any other
# end is the program's. How long the start took tells nothing: on a loaded
# machine wine's own failure can take as long as a run.
#
# What the program writes is passed on as it comes, and kept in files only
# to see afterwards whether there was any: whatever wine leaves running with
# them (its services, at a session's first start) holds a file, which no
# reader waits on, and not a pipe.
wine=$1
shift
out=$(mktemp) || exit 125
err=$(mktemp) || { rm -f "$out"; exit 125; }
trap 'rm -f "$out" "$err"' EXIT
exec 3<&0
"$wine" "$@" <&3 >"$out" 2>"$err" 3<&- &
program=$!
exec 3<&-
tail -s 0.02 -c +1 -f --pid="$program" "$out" &
showOut=$!
tail -s 0.02 -c +1 -f --pid="$program" "$err" >&2 &
showErr=$!
wait "$program"
status=$?
wait "$showOut" "$showErr"
if [ "$status" -eq 1 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine_start.sh: wine ended the start of $1 with status 1 before it wrote anything; starting it again" >&2
  rm -f "$out" "$err"
  trap - EXIT
  exec "$wine" "$@"
fi
exit "$status"
