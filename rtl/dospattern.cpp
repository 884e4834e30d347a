#include "rtl/dospattern.h"

#include <algorithm>

#include "rtl/ascii.h"

namespace rtl::dos {
namespace {

// One part (name or extension) as DOS matches it in its blank-padded field:
// past its end a name has only padding, which '?' matches and any other
// pattern character does not.
bool MatchesPart(std::string_view pattern, std::string_view part) {
  const std::size_t span = std::max(pattern.size(), part.size());
  for (std::size_t i = 0; i < span; ++i) {
    if (i >= pattern.size()) return false;  // the name goes on past the pattern
    const auto p = static_cast<unsigned char>(pattern[i]);
    if (p == '*') return true;
    if (p == '?') continue;
    if (i >= part.size()) return false;
    if (AsciiUpper(p) != AsciiUpper(static_cast<unsigned char>(part[i]))) return false;
  }
  return true;
}

struct Split {
  std::string_view name;
  std::string_view ext;
};

Split AtLastDot(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(a[i])) != AsciiUpper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool HasWildcards(std::string_view component) {
  return component.find_first_of("?*") != std::string_view::npos;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  const Split p = AtLastDot(pattern);
  const Split n = AtLastDot(name);
  return MatchesPart(p.name, n.name) && MatchesPart(p.ext, n.ext);
}

}  // namespace rtl::dos
