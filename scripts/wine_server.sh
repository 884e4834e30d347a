# What scripts/test.sh and scripts/targets.sh share, sourced by both: the
# end of a run's wine server.

# Ends the wine server of WINEPREFIX. Its socket and lock are in a
# directory of their own under /tmp (or TMPDIR), which the prefix names and
# which goes with the server.
end_wine() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  local dir
  dir=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || return 0
  [[ $dir =~ ^wine-[A-Za-z0-9]+$ ]] || return 0
  rm -rf "/tmp/$dir" "${TMPDIR:-/tmp}/$dir"
}
