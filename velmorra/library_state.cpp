/*
 * Defines the library's shared variables in their zero state and can return them to it. The
 * working defaults, such as Shadow being true, come later from InitUnit.
 */
#include "velmorra/library_state.h"

#include "velmorra/colour_writer.h"

namespace velmorra {

RangedArray<HolidayDate, 1, 10> HolDates;
RangedArray<HolidayName, 1, 10> HolNames;
bool IsHoliday = false;
std::uint8_t HolidayNum = 0;
std::uint8_t Err = 0;
RangedArray<CussWord, 1, 20> Cuss;
ColourCode c1;
ColourCode c2;
ColourCode c3;
ColourCode c4;
unsigned char LastKey = 0;
bool Shadow = false;
PromptRecord PromptRec;
FastSet FastVars;
DateSet DateVars;

void ResetLibraryState() {
  HolDates = {};
  HolNames = {};
  IsHoliday = false;
  HolidayNum = 0;
  Err = 0;
  Cuss = {};
  c1.clear();
  c2.clear();
  c3.clear();
  c4.clear();
  LastKey = 0;
  // This flag is defined with the colour writer but is reset here with the rest.
  UseLordColors = false;
  Shadow = false;
  PromptRec = {};
  FastVars = {};
  DateVars = {};
}

}  // namespace velmorra
