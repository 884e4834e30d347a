/*
 * Holds the names, records and file variables that discovery and conversion share;
 * ResetProgramState empties them so that a repeated run in one process starts afresh.
 */
#include "converter/program_state.h"

namespace korvconv {

rtl::BString<128> Shop_Path;
rtl::String OldCFG_FN;
rtl::String NewCFG_FN;
OLD_Config_Info TOldCFG;
CONFIG_INFO TNewCFG;
rtl::TextFile OldCFG_File;
rtl::TextFile NewCFG_File;

void ResetProgramState() {
  Shop_Path = {};
  OldCFG_FN = {};
  NewCFG_FN = {};
  TOldCFG = {};
  TNewCFG = {};
  OldCFG_File = {};
  NewCFG_File = {};
}

}  // namespace korvconv
