#!/bin/sh
# Runs a Windows test program under wine: wine_start.sh WINE PROGRAM ARGS...
# Now and then, on a loaded machine, wine ends a start with status 1 within
# a few milliseconds and writes nothing, before any program has run (a test
# program's start alone takes well over a hundred milliseconds). That start
# is made once more, and said on standard error; a start that took longer
# than KORV_WINE_QUICK_MS (50), whatever its status, is never repeated.
wine=$1
shift
started=$(date +%s%N)
"$wine" "$@"
status=$?
took_ms=$((($(date +%s%N) - started) / 1000000))
if [ "$status" -eq 1 ] && [ "$took_ms" -lt "${KORV_WINE_QUICK_MS:-50}" ]; then
  echo "wine_start.sh: wine ended the start of $1 with status 1 after $took_ms ms, before the program ran; starting it again" >&2
  exec "$wine" "$@"
fi
exit "$status"
