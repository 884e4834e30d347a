# What scripts/test.sh and scripts/targets.sh share, sourced by both: the
# counting of test results through the script's own pass, fail and skip,
# and its last lines.

# Counts the results on standard input, one a line: "pass", "fail" or
# "skip", the test's name and a skipped test's reason, tab-separated (as
# scripts/junit-cases.awk writes them from CTest's JUnit file, and
# scripts/targets.sh into KORV_TARGET_RESULTS); each name after prefix.
count_results() {
  local prefix=$1 result name reason
  while IFS=$'\t' read -r result name reason; do
    case $result in
      pass) pass "$prefix$name" ;;
      fail) fail "$prefix$name" ;;
      skip) skip "$prefix$name" "$reason" ;;
    esac
  done
}

# The failures, then the skipped tests with their reasons, then the verdict
# "N passed, M failed"; false when anything failed.
print_verdict() {
  echo
  if ((${#failures[@]})); then
    echo "Failed (${#failures[@]}):"
    printf '  %s\n' "${failures[@]}"
  fi
  if ((${#skips[@]})); then
    echo "Skipped (${#skips[@]}):"
    printf '  %s\n' "${skips[@]}"
  fi
  echo "$passed passed, $failed failed"
  ((failed == 0))
}
