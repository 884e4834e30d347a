// The main program's program-wide values; zero at start, set as the run goes.
#pragma once

#include "converter/korvvars.h"
#include "rtl/bstring.h"
#include "rtl/textfile.h"

namespace korvconv {

inline constexpr const char* Version = "v1.00";
inline constexpr const char* Release_Date = "December 02nd, 2006.";
// The name the lines on standard error begin with.
inline constexpr const char* kProgramName = "korvconv";

extern rtl::BString<128> Shop_Path;
extern rtl::String OldCFG_FN;
extern rtl::String NewCFG_FN;
extern OLD_Config_Info TOldCFG;
extern CONFIG_INFO TNewCFG;
extern rtl::TextFile OldCFG_File;
extern rtl::TextFile NewCFG_File;

// Every program-wide value of the main program back to zero.
void ResetProgramState();

}  // namespace korvconv
