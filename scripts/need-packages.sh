#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, when this
# runs as root. Otherwise names them and prints the command that installs
# them, on stderr, and exits 1 so that the caller stops at once.
#
# A service that comes with a package (openssh-server's sshd, for the share
# tests; dbus, screen's clean-up, gnupg's user sockets) is neither started
# by the install nor left enabled for the next boot, whether systemd, the
# SysV rc links or the users' systemd starts it: a test that needs one
# starts a private copy and stops it again. What was enabled before the
# install stays as it was.
# Usage: bash scripts/need-packages.sh PACKAGE...
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
if [ "$(id -u)" != 0 ]; then
  {
    echo "== missing Debian packages: ${missing[*]}"
    echo "== install them as root, then run this again:"
    echo "   apt-get install ${missing[*]}"
  } >&2
  exit 1
fi

# What starts a service on this machine, one a line: "system UNIT" for a
# systemd unit, "user UNIT" for one of every user's systemd, "sysv NAME
# LEVEL" for an init script's start link in /etc/rcLEVEL.d.
enabled_services() {
  {
    find /etc/systemd/system -type l \( -path '*.wants/*' -o -path '*.requires/*' \) \
      -printf 'system %f\n' 2>/dev/null || true
    find /etc/systemd/user -type l \( -path '*.wants/*' -o -path '*.requires/*' \) \
      -printf 'user %f\n' 2>/dev/null || true
    find /etc/rc[0-6S].d -name 'S[0-9][0-9]?*' -printf '%h %f\n' 2>/dev/null |
      sed -E 's|^/etc/rc(.)\.d S[0-9][0-9](.*)$|sysv \2 \1|' || true
  } | sort -u
}

# Disables a system unit the install enabled, and stops it if it runs.
disable_unit() {
  if command -v systemctl >/dev/null; then
    systemctl disable --quiet "$1" || true
    if [ -d /run/systemd/system ]; then systemctl stop "$1" || true; fi
  elif command -v deb-systemd-helper >/dev/null; then
    deb-systemd-helper disable "$1" || true
  fi
}

# Disables a unit the install enabled for every user's systemd.
disable_user_unit() {
  if command -v systemctl >/dev/null; then
    systemctl --global disable --quiet "$1" || true
  elif command -v deb-systemd-helper >/dev/null; then
    deb-systemd-helper --user disable "$1" || true
  fi
}

# Turns the start links an install made for an init script into stop links,
# in those runlevels only. update-rc.d's own way: a later upgrade of the
# package finds links there and leaves the service disabled, where it would
# make start links again had the links been removed.
disable_sysv() {
  local name=$1
  shift
  update-rc.d "$name" disable "$@" >/dev/null 2>&1 || true
}

echo "== installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# policy-rc.d answering 101 ("not allowed") keeps the packages' scripts
# from starting their services; one the machine has already is obeyed.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Written by korvconv scripts/need-packages.sh for one install.\nexit 101\n' \
    >"$policy"
  chmod 755 "$policy"
  trap 'rm -f "$policy"' EXIT
fi
before=$(enabled_services)
# Not from standard input: apt hands what it reads there to dpkg, and the
# keys typed ahead for the program that comes next would be lost.
apt-get update -q </dev/null
apt-get install -y -q -o DPkg::Lock::Timeout=600 "${missing[@]}" </dev/null
declare -A sysv_levels=()
while read -r kind name level; do
  [ -n "$kind" ] || continue
  echo "== not left enabled: $kind $name${level:+ in rc$level.d}"
  case $kind in
    system) disable_unit "$name" ;;
    user) disable_user_unit "$name" ;;
    sysv) sysv_levels[$name]+=" $level" ;;
  esac
done < <(comm -13 <(echo "$before") <(enabled_services))
for name in "${!sysv_levels[@]}"; do
  # shellcheck disable=SC2086 # the levels, one word each
  disable_sysv "$name" ${sysv_levels[$name]}
done
