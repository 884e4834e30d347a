#include "converter/discovery.h"

#include "converter/directory_option.h"
#include "converter/program_state.h"
#include "rtl/console/crt.h"
#include "rtl/dosfile.h"
#include "rtl/dospath.h"
#include "rtl/progpath.h"
#include "rtl/runerror.h"
#include "velmorra/colour_writer.h"
#include "velmorra/files.h"

namespace korvconv {
namespace {

void ShowBanner() {
  using velmorra::Blank;
  using velmorra::Cwriteln;
  Blank(1);
  Cwriteln("  `!Running Korvella v3.40 to v4.00 Config Conversion Utility.");
  Cwriteln(rtl::String("  `$KORVCONV.EXE `%") + Version + ":  `!Release Date:  `$" + Release_Date);
  Blank(1);
  Cwriteln("  `$KORVCONV `!reads your v3.40 `0KORVELLA.CFG, `!and uses it to ");
  Cwriteln("  `!create a new `0KORVELLA.DAT `!IGM Config file.  ");
  Blank(1);
  Cwriteln("  `!Searching now for a `0KORVELLA.CFG `!file to process.");
}

void ShowWhereItLooks() {
  velmorra::Cwriteln(rtl::String("  `!   Looking in directory:  `%") + Shop_Path);
  velmorra::Cwriteln(rtl::String("  `!   Searching for file:    `%") + OldCFG_FN);
  velmorra::Blank(1);
}

// Needs OldCFG_FN already set, since MissingConfigCause names that file in the line for standard
// error.
[[noreturn]] void ReportMissingConfig() {
  using velmorra::Blank;
  using velmorra::Cwriteln;
  Cwriteln("  `@ERROR:  `!Could Not Find `0The Korvella's `!Configuration File `%...");
  Cwriteln("  `!The file `0KORVELLA.CFG `!is missing from this directory.");
  Blank(1);
  Cwriteln("  `!Terminating usage of `$KORVCONV.EXE `!now.  Do `@NOT `!use this ");
  Cwriteln("  `!program `@UNLESS `!you have `0KORVELLA.CFG `!in `@THIS `!directory`%!! ");
  Blank(1);
  rtl::Halt(1, MissingConfigCause());
}

}  // namespace

rtl::String ProgramDirectory(const rtl::String& programPath) {
  return rtl::String(rtl::dos::DirectoryPart(programPath.view()));
}

void DeriveFileNames(const rtl::String& programPath) {
  // Measured before it goes into Shop_Path: there a longer directory would be cut to 128
  // characters and look acceptable. A length of 128 passes, 129 is refused.
  const rtl::String directory = ProgramDirectory(programPath);
  // A cut-off directory could name another one: refuse it outright.
  if (directory.length() > decltype(Shop_Path)::kCapacity) {
    rtl::RaiseRunError(rtl::dos::kPathNotFound, DirectoryTooLongCause());
  }
  Shop_Path = directory;
  // Plain joining works because the directory keeps its final separator; with an empty directory
  // the names stay bare.
  OldCFG_FN = Shop_Path + "KORVELLA.CFG";
  NewCFG_FN = Shop_Path + "KORVELLA.DAT";
}

void StartupAndDiscovery() {
  rtl::crt::ClrScr();
  // Set before the banner, because backtick colour codes are translated only while this is true.
  velmorra::UseLordColors = true;
  ShowBanner();
  // The program has a directory, only one too long to name: taking the
  // current directory's files instead would convert the wrong add-on.
  if (rtl::ProgramPathTooLong()) rtl::RaiseRunError(rtl::dos::kPathNotFound, DirectoryTooLongCause());
  DeriveFileNames(rtl::ProgramPath());
  ShowWhereItLooks();
  // Tested before OLD_READ_CONFIG, which takes the lock before it opens the file.
  if (!velmorra::Exist(OldCFG_FN)) ReportMissingConfig();
}

rtl::ErrorCause MissingConfigCause() {
  rtl::ErrorCause cause = rtl::CauseInFile(OldCFG_FN);
  // A sysop who named the directory has done what the advice would say.
  cause.reason = DirectoryNamed()
                     ? "not found; the directory named with -C holds no KORVELLA.CFG"
                     : "not found; name the add-on's directory with korvconv -C DIR, or copy "
                       "korvconv into it";
  return cause;
}

rtl::ErrorCause DirectoryTooLongCause() {
  rtl::ErrorCause cause;
  cause.reason =
      "the program's directory has a name too long (over 128 characters) or too odd for the "
      "add-on's file names";
  return cause;
}

}  // namespace korvconv
