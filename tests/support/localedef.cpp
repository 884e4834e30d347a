/*
 * Runs localedef through the shell and takes an exit status of zero as success.
 */
#include "tests/support/localedef.h"

#include <bit>
#include <cstdlib>

namespace testsupport {

bool MakeLocale(const std::string& source, const std::string& charmap, const std::string& path) {
  const char* order = std::endian::native == std::endian::big ? " --big-endian" : " --little-endian";
  // Only path is quoted: source and charmap must be plain shell words, and path must hold no
  // single quote.
  const std::string make = std::string("localedef --no-warnings=ascii") + order + " -i " + source +
                           " -f " + charmap + " '" + path + "' >/dev/null 2>&1";
  return std::system(make.c_str()) == 0;
}

}  // namespace testsupport
