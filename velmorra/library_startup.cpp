/*
 * Sets the library's variables to their working defaults, then loads the censor words. The console
 * must be started first, because ScreenDefaults records the text mode it is in.
 */
#include "velmorra/library_startup.h"

#include "rtl/console/crt.h"
#include "velmorra/censor_list.h"
#include "velmorra/colour_writer.h"
#include "velmorra/library_state.h"
#include "velmorra/velmattr.h"

namespace velmorra {

void PromptColors() {
  PromptRec = {.BoxColorLeft = BlackOnCyan,
               .BoxColorRight = WhiteOnCyan,
               .PromptText = WhiteOnCyan,
               .PromptField = WhiteOnBlue,
               .PromptChar = '.'};
}

void DateDefaults() {
  DateVars = {.LastYearNextCentury = 20, .dSeparator = '/', .tSeparator = ':'};
}

void ScreenDefaults() { FastVars.StartMode = rtl::crt::LastMode(); }

void InitUnit() {
  PromptColors();
  DateDefaults();
  ScreenDefaults();
  UseLordColors = false;
  Shadow = true;
  IsHoliday = false;
  HolidayNum = 0;
  Err = 0;
  // 1 to 10 is the full index range of both holiday tables, so no old entry survives.
  for (int i = 1; i <= 10; ++i) {
    HolDates[i].clear();
    HolNames[i].clear();
  }
}

void VelmorraStartup() {
  InitUnit();
  // InitUnit leaves Cuss alone; its first ten entries are set here.
  LoadCensorList();
}

}  // namespace velmorra
