// The running program's own full path (what DOS 3.0 stores behind the
// environment): /proc/self/exe, empty where the system gives none.
#pragma once

#include "rtl/bstring.h"

namespace rtl {

// The full path, or empty when the system gives none or it is longer than
// 255 characters.
String ProgramPath();

// Tests set the path the program sees; an empty override is a real value.
void OverrideProgramPath(const String& path);
void ClearProgramPathOverride();

}  // namespace rtl
