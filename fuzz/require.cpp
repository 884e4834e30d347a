/*
 * Prints the broken rule with the caller's file and line to stderr, then aborts the process.
 */
#include "fuzz/require.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Require(bool holds, const char* what, std::source_location where) {
  if (holds) return;
  std::fprintf(stderr, "broken invariant: %s (%s:%u)\n", what, where.file_name(),
               static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace fuzz
