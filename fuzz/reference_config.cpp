/*
 * Walks one view of the file from front to back: Lines hands out text lines and number words and
 * shortens the view by what it took. ReadReferenceConfig takes four texts, seven numbers and a
 * last text in the file's order, since only the position tells the fields apart. The first bad
 * number ends the reading and leaves that field and the later ones at their defaults.
 */
#include "fuzz/reference_config.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace fuzz {
namespace {

constexpr std::size_t kWordMax = 32;

bool Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

class Lines {
 public:
  explicit Lines(std::string_view file) : rest_(file.substr(0, file.find('\x1a'))) {}

  // Leaves the line end, and whatever exceeds bound, for SkipLine to drop.
  std::string Text(std::size_t bound) {
    const std::size_t end = std::min({bound, rest_.find_first_of("\r\n"), rest_.size()});
    const std::string text(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return text;
  }

  void SkipLine() {
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      rest_ = {};
      return;
    }
    // A CR as the last byte is fine: substr at the very end gives an empty view, which does not
    // equal LF.
    const bool crLf = rest_[end] == '\r' && rest_.substr(end + 1, 1) == "\n";
    rest_.remove_prefix(end + (crLf ? 2 : 1));
  }

  // Line ends count as blanks too, so an empty number line is passed over and "\r\n7" gives 7.
  std::string_view Word() {
    const auto start = std::find_if_not(rest_.begin(), rest_.end(), Blank);
    rest_.remove_prefix(static_cast<std::size_t>(start - rest_.begin()));
    const auto stop = std::find_if(rest_.begin(), rest_.end(), Blank);
    const std::size_t length = std::min(kWordMax, static_cast<std::size_t>(stop - rest_.begin()));
    const std::string_view word = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return word;
  }

 private:
  std::string_view rest_;
};

// Reads a number line into value; false for a word that is no number.
template <typename T>
bool NumberLine(Lines& lines, T& field) {
  std::int32_t value = 0;
  const std::string_view word = lines.Word();
  // The word is empty only when nothing but blanks was left in the file, and the field then
  // becomes 0.
  if (!word.empty() && !ReferenceNumberWord(word, value)) return false;
  lines.SkipLine();
  field = static_cast<T>(value);  // a byte field keeps the low 8 bits
  return true;
}

}  // namespace

bool ReferenceNumberWord(std::string_view word, std::int32_t& value) {
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  const bool hex = !word.empty() && word[0] == '$';
  if (hex) word.remove_prefix(1);
  if (word.empty()) return false;
  // Unsigned parsing takes no sign of its own, so "+-1" and "$-1" fail here.
  std::uint64_t magnitude = 0;
  const auto [stop, error] =
      std::from_chars(word.data(), word.data() + word.size(), magnitude, hex ? 16 : 10);
  // from_chars stops without an error at the first foreign character, so "12a" is caught only by
  // comparing stop.
  if (error != std::errc{} || stop != word.data() + word.size()) return false;
  if (hex) {
    if (magnitude > 0xFFFFFFFFu) return false;
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    // Negation wraps modulo 2^32: "$FFFFFFFF" and "-$1" both give -1.
    value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    return true;
  }
  // The negative side reaches one further: -2147483648 fits, 2147483648 does not.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : INT32_MAX;
  if (magnitude > limit) return false;
  const auto small = static_cast<std::int64_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? -small : small);
  return true;
}

ReferenceRead ReadReferenceConfig(std::string_view file) {
  ReferenceRead read;
  ReferenceOldConfig& r = read.record;
  Lines lines(file);
  auto text = [&lines](std::string& field, std::size_t bound) {
    field = lines.Text(bound);
    lines.SkipLine();
  };
  text(r.BBS_Name, 50);
  text(r.LordPath, 100);
  text(r.OwnerName, 20);
  text(r.RealName, 50);
  read.invalidNumber = !(NumberLine(lines, r.OwnerNum) && NumberLine(lines, r.TimesRobbed) &&
                         NumberLine(lines, r.PGold) && NumberLine(lines, r.Gold) &&
                         NumberLine(lines, r.Gems) && NumberLine(lines, r.PGems) &&
                         NumberLine(lines, r.OwnerLevel));
  if (!read.invalidNumber) text(r.IGMPath, 100);
  return read;
}

}  // namespace fuzz
