#!/bin/sh
# wine_env.sh: the build's own prefix and a quiet wine unless the caller
# names its own, never wine's default in the home directory.
set -u
wine_env=$1
failed=0

# name, the caller's environment (env's words), the variable, what the
# command run under wine_env.sh sees of it
check() {
  name=$1 settings=$2 variable=$3 wanted=$4
  # shellcheck disable=SC2086 # the settings, one word each
  seen=$(env -u WINEPREFIX -u WINEDEBUG -u WINEDLLOVERRIDES $settings \
    /bin/sh "$wine_env" /build/wine /bin/sh -c "printf '%s' \"\${$variable-unset}\"")
  if [ "$seen" != "$wanted" ]; then
    echo "FAIL $name: $variable is '$seen' (want '$wanted')"
    failed=1
  fi
}

check "the build's prefix when none is named" "" WINEPREFIX /build/wine
check "the build's prefix when an empty one is named" "WINEPREFIX=" WINEPREFIX /build/wine
check "the caller's prefix" "WINEPREFIX=/mine" WINEPREFIX /mine
check "wine's debugging output off" "" WINEDEBUG -all
check "the caller's debugging channels" "WINEDEBUG=+file" WINEDEBUG +file
check "no Mono, Gecko or menu entries" "" WINEDLLOVERRIDES "mscoree=;mshtml=;winemenubuilder.exe=d"
check "the caller's overrides" "WINEDLLOVERRIDES=x=n" WINEDLLOVERRIDES x=n
check "a UTF-8 locale over the caller's" "LC_ALL=C" LC_ALL C.UTF-8
status=$(/bin/sh "$wine_env" /build/wine /bin/sh -c 'exit 7'; echo $?)
[ "$status" = 7 ] || { echo "FAIL: the command's exit status became $status"; failed=1; }
exit "$failed"
