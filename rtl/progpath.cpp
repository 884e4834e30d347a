#include "rtl/progpath.h"

#include "rtl/progpath_system.h"

namespace rtl {
namespace {

bool overridden = false;
String overridePath;

}  // namespace

String ProgramPath() {
  if (overridden) return overridePath;
  return ReadSystemPath().path;
}

bool ProgramPathTooLong() { return !overridden && ReadSystemPath().tooLong; }

void PlaceProgramIn(const String& directory) { OverrideProgramPath(directory + "KORVCONV.EXE"); }

void OverrideProgramPath(const String& path) {
  overridden = true;
  overridePath = path;
}

void ClearProgramPathOverride() {
  overridden = false;
  overridePath.clear();
}

}  // namespace rtl
