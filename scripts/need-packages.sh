#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, when this
# runs as root. Otherwise names them and prints the command that installs
# them, on stderr, and exits 1 so that the caller stops at once.
#
# A service that comes with a package (openssh-server's sshd, for the share
# tests) is neither started by the install nor left enabled for the next
# boot: a test that needs one starts a private copy and stops it again.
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

# The systemd units enabled on this machine, one a line.
enabled_units() {
  { find /etc/systemd/system -type l \( -path '*.wants/*' -o -path '*.requires/*' \) \
      -printf '%f\n' 2>/dev/null || true; } | sort -u
}

# Disables a unit the install enabled, and stops it if it runs.
disable_unit() {
  if command -v systemctl >/dev/null; then
    systemctl disable --quiet "$1" || true
    if [ -d /run/systemd/system ]; then systemctl stop "$1" || true; fi
  elif command -v deb-systemd-helper >/dev/null; then
    deb-systemd-helper disable "$1" || true
  fi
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
before=$(enabled_units)
# Not from standard input: apt hands what it reads there to dpkg, and the
# keys typed ahead for the program that comes next would be lost.
apt-get update -q </dev/null
apt-get install -y -q -o DPkg::Lock::Timeout=600 "${missing[@]}" </dev/null
while read -r unit; do
  [ -n "$unit" ] || continue
  echo "== not left enabled: $unit"
  disable_unit "$unit"
done < <(comm -13 <(echo "$before") <(enabled_units))
