#!/usr/bin/env bash
# Makes the library root of one Debian architecture for a cross build: the
# target's own C library (its loader, its character set converters and its
# C.UTF-8 locale, in its own byte order), and the libraries the build links
# statically (the terminfo library; GoogleTest and libvterm for the tests),
# each unpacked from its Debian package for that architecture with
# `apt-get download` and `dpkg -x`. Nothing is installed into the system:
# the cross compilers' own C library stays the one the build links, and the
# root serves the headers, those archives, and the emulated programs'
# character set converters (GCONV_PATH, LD_LIBRARY_PATH).
#
# The architecture is added to dpkg's list (dpkg --add-architecture) when it
# is missing, so that apt knows its packages; that needs root.
# A root already made from the same package versions is kept as it is.
# Usage: bash scripts/target-root.sh DEBIAN-ARCH DIR   (e.g. s390x build/roots/s390x)
set -euo pipefail

arch=$1
root=$2
packages=(libc6 libc-bin libncurses-dev libvterm-dev libgtest-dev)

if ! grep -qx "$arch" <<<"$(dpkg --print-foreign-architectures)" &&
   [ "$arch" != "$(dpkg --print-architecture)" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "== dpkg does not know the architecture $arch; as root: dpkg --add-architecture $arch && apt-get update" >&2
    exit 1
  fi
  echo "== dpkg --add-architecture $arch (for the packages of the $arch library root)"
  dpkg --add-architecture "$arch"
fi
# The versions apt would download now; empty where apt has no list for the
# architecture yet.
versions() {
  local p
  for p in "${packages[@]}"; do
    apt-cache policy "$p:$arch" 2>/dev/null | sed -n "s/^  Candidate: //p" | grep -v '(none)' |
      sed "s/^/$p /" || true
  done
}
wanted=$(versions)
if [ "$(wc -l <<<"$wanted")" != "${#packages[@]}" ] || [ -z "$wanted" ]; then
  [ "$(id -u)" = 0 ] || { echo "== apt has no $arch package list; as root: apt-get update" >&2; exit 1; }
  apt-get update -q </dev/null >/dev/null
  wanted=$(versions)
fi
if [ -f "$root/.packages" ] && [ "$(cat "$root/.packages")" = "$wanted" ]; then
  exit 0
fi

echo "== $arch library root in $root: ${packages[*]}"
mkdir -p "$(dirname "$root")"
work=$(mktemp -d "$(dirname "$root")/.root-$arch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt's download helper runs as the user _apt, which must be able to write there.
chmod 755 "$work"
mkdir "$work/debs" "$work/root"
chmod 777 "$work/debs"
(cd "$work/debs" && apt-get download -q "${packages[@]/%/:$arch}" </dev/null >/dev/null)
for deb in "$work"/debs/*.deb; do
  dpkg -x "$deb" "$work/root"
done
printf '%s\n' "$wanted" >"$work/root/.packages"
rm -rf "$root"
mv "$work/root" "$root"
