// The door library's program-wide variables and the types it declares for
// them: colour and prompt preferences, date and time separators, a holiday
// table, the censor word list and a few flags. Only UseLordColors (the colour
// writer's) is read after start-up; the rest keep their start-up values.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"
#include "velmorra/ranged_array.h"

namespace velmorra {

// Date layouts.
enum class gDate : std::uint8_t {
  MMDDYY = 0,
  MMDDYYYY = 1,
  MMYY = 2,
  MMYYYY = 3,
  DDMMYY = 4,
  DDMMYYYY = 5,
  YYMMDD = 6,
  YYYYMMDD = 7,
};

// Time layouts.
enum class gTime : std::uint8_t {
  HHMMSS = 0,
  HHMM = 1,
};

using StrShort = rtl::BString<20>;
using gMonths = RangedArray<StrShort, 1, 12>;
using gDays = RangedArray<StrShort, 0, 6>;

// Colour attributes (background * 16 + foreground) of the prompt box.
struct PromptRecord {
  std::uint8_t BoxColorLeft = 0;
  std::uint8_t BoxColorRight = 0;
  std::uint8_t PromptText = 0;
  std::uint8_t PromptField = 0;
  unsigned char PromptChar = 0;
};

struct FastSet {
  std::uint16_t StartMode = 0;  // the console's text mode after its start-up
};

struct DateSet {
  std::uint8_t LastYearNextCentury = 0;
  unsigned char dSeparator = 0;
  unsigned char tSeparator = 0;
};

using HolidayDate = rtl::BString<8>;
using HolidayName = rtl::BString<25>;
using CussWord = rtl::BString<10>;
using ColourCode = rtl::BString<4>;

// In the order of their declaration.
extern RangedArray<HolidayDate, 1, 10> HolDates;
extern RangedArray<HolidayName, 1, 10> HolNames;
extern bool IsHoliday;
extern std::uint8_t HolidayNum;
extern std::uint8_t Err;
extern RangedArray<CussWord, 1, 20> Cuss;
extern ColourCode c1;
extern ColourCode c2;
extern ColourCode c3;
extern ColourCode c4;
extern unsigned char LastKey;
extern bool Shadow;
extern PromptRecord PromptRec;
extern FastSet FastVars;
extern DateSet DateVars;

// Every library variable back to zero (numbers 0, flags false, texts empty),
// as the run-time leaves them before any start-up runs; UseLordColors too.
void ResetLibraryState();

}  // namespace velmorra
