#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing, when this
# runs as root. Otherwise names them and prints the command that installs
# them, on stderr, and exits 1 so that the caller stops at once.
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
echo "== installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q -o DPkg::Lock::Timeout=600 "${missing[@]}"
