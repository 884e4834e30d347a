// The DOS rules for names that need no file system: letters compared
// whatever their case, and the wildcard match of the directory search.
#pragma once

#include <string_view>

namespace rtl::dos {

// Equal but for the case of the letters a-z and A-Z.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

bool HasWildcards(std::string_view component);

// DOS rules for a wildcard pattern against one name: the name part (before
// the last dot) and the extension are matched separately, case-insensitive;
// '?' matches one character or the end of the part, '*' matches the rest of
// the part. A pattern without a dot has an empty extension, so "*" matches
// only names without one and "*.*" matches every name.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace rtl::dos
