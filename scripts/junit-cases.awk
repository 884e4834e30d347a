# One line per test case of a CTest JUnit file: "pass", "fail" or "skip",
# a tab, the test's name, a tab, and for a skipped test its reason (the
# text GoogleTest printed after "Skipped").
# Usage: awk -f scripts/junit-cases.awk build/PRESET/junit.xml
function unescape(s) {
  gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
  gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s); return s
}
function flush() {
  if (name == "") return
  if (status == "run") print "pass\t" name "\t"
  else if (status == "fail") print "fail\t" name "\t"
  else print "skip\t" name "\t" reason
  name = ""
}
/<testcase / {
  flush()
  match($0, /name="[^"]*"/); name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
  match($0, /status="[^"]*"/); status = substr($0, RSTART + 8, RLENGTH - 9)
  reason = ""; in_reason = 0
  next
}
/^\[  SKIPPED \]/ { in_reason = 0 }
in_reason { reason = reason (reason == "" ? "" : " ") unescape($0) }
/: Skipped$/ { in_reason = 1 }
END { flush() }
