// An independent model of reading KORVELLA.CFG, kept apart from the run-time's
// buffered reader so that the two can be compared on any bytes.
//
// It works on the whole file at once: the file ends at its first Ctrl-Z,
// since nothing ever reads past one; a line ends at CR LF, a lone CR or a
// lone LF; a number is a word of at most 32 characters above 0x20 after the
// bytes 0x00-0x20 are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

struct ReferenceOldConfig {
  std::string BBS_Name, LordPath, OwnerName, RealName;
  std::uint8_t OwnerNum = 0, TimesRobbed = 0;
  std::int32_t PGold = 0, Gold = 0, Gems = 0, PGems = 0;
  std::uint8_t OwnerLevel = 0;
  std::string IGMPath;
};

struct ReferenceRead {
  ReferenceOldConfig record;  // the fields read before an invalid number
  bool invalidNumber = false;
};

ReferenceRead ReadReferenceConfig(std::string_view file);

// The value of a number word, false when the word is none.
bool ReferenceNumberWord(std::string_view word, std::int32_t& value);

}  // namespace fuzz
