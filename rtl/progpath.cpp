#include "rtl/progpath.h"

#include "rtl/dospath.h"
#include "rtl/held_directory.h"
#include "rtl/progpath_system.h"

namespace rtl {
namespace {

bool overridden = false;
String overridePath;

// Read once, at the first call: every part of the run then names the same
// directory, and the later calls cost no system call.
bool systemPathRead = false;
SystemPath systemPath;

const SystemPath& SystemPathOnce() {
  if (!systemPathRead) {
    systemPath = ReadSystemPath();
    systemPathRead = true;
  }
  return systemPath;
}

}  // namespace

String ProgramPath() {
  if (overridden) return overridePath;
  return SystemPathOnce().path;
}

bool ProgramPathTooLong() { return !overridden && SystemPathOnce().tooLong; }

void PlaceProgramIn(const String& directory) { OverrideProgramPath(directory + "KORVCONV.EXE"); }

void HoldProgramDirectory() {
  if (ProgramPathTooLong()) return;
  HoldDirectory(String(dos::DirectoryPart(ProgramPath().view())));
}

void OverrideProgramPath(const String& path) {
  overridden = true;
  overridePath = path;
}

void ClearProgramPathOverride() {
  overridden = false;
  overridePath.clear();
  systemPathRead = false;
}

}  // namespace rtl
