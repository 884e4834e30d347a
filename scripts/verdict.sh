# The last lines of a test script, sourced by scripts/test.sh and
# scripts/targets.sh: the failures, then the skipped tests with their
# reasons, then the verdict "N passed, M failed"; false when anything failed.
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
