/*
 * Turns the old configuration into the new one and shows the result. ConvertAndReport works on two
 * shared records: OLD_READ_CONFIG fills TOldCFG, CarryOverOldFields copies it into TNewCFG, the
 * console answer supplies the one field the old record lacks, and WRITE_CONFIG_FILE writes TNewCFG
 * out. DeriveFileNames must have run beforehand, since both file routines use the names it sets.
 */
#include "converter/conversion.h"

#include "converter/config_files.h"
#include "converter/program_state.h"
#include "rtl/console/crt.h"
#include "rtl/runerror.h"
#include "velmorra/colour_writer.h"
#include "velmorra/files.h"
#include "velmorra/numbers.h"
#include "velmorra/text.h"

namespace korvconv {
namespace {

using velmorra::Blank;
using velmorra::Comma;
using velmorra::Cwriteln;
using velmorra::N2S;

// Closes listing line 20, after the version: the converter and what it is
// drawn on.
rtl::String CreditNotice() {
  return rtl::String("`!Korvella config conversion for ") + rtl::crt::ConsoleKindName() + ".";
}

// Looks only at whether the name exists, not at the contents. A missing file is reported on the
// screen and the run still goes on to the listing.
void VerifyNewFile() {
  if (velmorra::Exist(NewCFG_FN)) {
    Cwriteln("    `%Verified creation of your new `0KORVELLA.DAT `%file.");
  } else {
    Cwriteln("    `@ERROR: `%Could NOT find a `0KORVELLA.DAT `%file.");
  }
}

// Lists TNewCFG from memory rather than reading KORVELLA.DAT back, so the values shown are those
// handed to WRITE_CONFIG_FILE.
void ListNewConfig() {
  const CONFIG_INFO& c = TNewCFG;
  Cwriteln("  `!FINISHED `0KORVELLA.CFG `!to `0KORVELLA.DAT `!conversion process.");
  Cwriteln("  `!Content of the new `@Korvella `!config file is listed below: ");
  Blank(1);
  Cwriteln(rtl::String("  `!Lord Path:  `$") + c.LordPath);
  Cwriteln(rtl::String("  `!IGM Path:   `$") + c.IGMPath);
  Cwriteln(rtl::String("  `!Your Sysop Handle:     `0") + c.Sysop_Handle);
  Cwriteln(rtl::String("  `!Your BBS Name:         `0") + c.BBS_Name);
  Blank(1);
  Cwriteln(rtl::String("  `!Owner's LORD Name:     `0") + c.OwnerName);
  Cwriteln(rtl::String("  `!Owner's Real Name:     `0") + c.RealName);
  Cwriteln(rtl::String("  `!Owner's LORD Number:   `0") + N2S(c.OwnerNum));
  Cwriteln(rtl::String("  `!Owner's LORD Level:    `0") + N2S(c.OwnerLevel));
  Cwriteln(rtl::String("  `!# of Robberies Today:  `0") + N2S(c.TimesRobbed));
  Blank(1);
  Cwriteln(rtl::String("  `!Vault Gold:            `#") + Comma(c.Gold) + " `%Gold.");
  Cwriteln(rtl::String("  `!Invested Gold:         `$") + Comma(c.PGold) + " `%Gold.");
  Cwriteln(rtl::String("  `!Vault Gems:            `#") + Comma(c.Gems) + " `%Gems.");
  Cwriteln(rtl::String("  `!Invested Gems:         `$") + Comma(c.PGems) + " `%Gems.");
  Blank(1);
  Cwriteln(rtl::String(" `$KORVCONV.EXE `%") + Version + ": " + CreditNotice());
  Blank(1);
}

}  // namespace

rtl::String SysopHandleFromAnswer(const rtl::String& answer, const rtl::String& before) {
  // Only a single blank clears the handle: two blanks match neither test and go through s2u as
  // text.
  if (answer.view() == " ") return {};
  if (answer.empty()) return before;
  return velmorra::s2u(answer);
}

rtl::String ASK_SYSOP_HANDLE(rtl::String before) {
  Blank(1);
  Cwriteln("  `!There is `%ONE `!new configuration variable: `$Sysop Handle.");
  Blank(1);
  Cwriteln("  `%Max length is 20 spaces.  No LORD Color codes may be used.  ");
  velmorra::Cwrite("  `%Enter your `0Sysop Handle `%in `@LORD `%here:  `#");
  rtl::String ASH_Temp;
  rtl::crt::ReadLine(ASH_Temp);
  rtl::IOCheck();
  return SysopHandleFromAnswer(ASH_Temp, before);
}

// Copied by name because the records differ in order: the old one has PGold before Gold, the new
// one Gold before PGold, so a copy by position would swap the two amounts.
void CarryOverOldFields() {
  TNewCFG.LordPath = TOldCFG.LordPath;
  TNewCFG.IGMPath = TOldCFG.IGMPath;
  TNewCFG.BBS_Name = TOldCFG.BBS_Name;
  TNewCFG.OwnerName = TOldCFG.OwnerName;
  TNewCFG.RealName = TOldCFG.RealName;
  TNewCFG.OwnerNum = TOldCFG.OwnerNum;
  TNewCFG.OwnerLevel = TOldCFG.OwnerLevel;
  TNewCFG.TimesRobbed = TOldCFG.TimesRobbed;
  TNewCFG.Gold = TOldCFG.Gold;
  TNewCFG.PGold = TOldCFG.PGold;
  TNewCFG.Gems = TOldCFG.Gems;
  TNewCFG.PGems = TOldCFG.PGems;
}

void ConvertAndReport() {
  Cwriteln("  `!Located `0KORVELLA.CFG `!File. Processing old Config file now.");
  Cwriteln(rtl::String("  `!Creating file:  `$") + NewCFG_FN);
  OLD_READ_CONFIG();
  CarryOverOldFields();
  // ResetProgramState emptied Sysop_Handle and the carry-over leaves it alone, so Enter alone
  // gives an empty handle here. The question comes before the write because the file is written
  // once.
  TNewCFG.Sysop_Handle = ASK_SYSOP_HANDLE(TNewCFG.Sysop_Handle);
  Blank(1);
  WRITE_CONFIG_FILE();
  VerifyNewFile();
  velmorra::WaitC();
  Blank(2);
  ListNewConfig();
}

}  // namespace korvconv
