#!/bin/sh
# Runs a command in the wine environment of a build's tests:
#   wine_env.sh PREFIX COMMAND ARGS...
# PREFIX, the build's own wine prefix (made by wine at its first start), is
# taken unless WINEPREFIX names one: wine's default, ~/.wine, would be made
# in the home directory and outlive the build. Unless the caller sets them,
# wine's debugging output is off (its "err:" lines about a missing display
# or 32-bit wine would fill the tests' output), and wine is kept from
# installing Mono and Gecko, which the program needs neither of and whose
# installers ask on a display, and from writing menu entries and desktop
# files into the home directory. Wine turns Windows names into Unix ones
# through the locale's character set, so it runs in a UTF-8 locale whatever
# the caller's is (C.UTF-8 comes with the C library): in the C locale a name
# outside ASCII could not cross.
prefix=$1
shift
WINEPREFIX=${WINEPREFIX:-$prefix}
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}
LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LC_ALL
exec "$@"
