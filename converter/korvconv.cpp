#include "converter/korvconv.h"

#include "converter/conversion.h"
#include "converter/directory_option.h"
#include "converter/discovery.h"
#include "converter/info_options.h"
#include "converter/program_state.h"
#include "lock/lordlock.h"
#include "rtl/console/crt.h"
#include "rtl/diagnostic.h"
#include "rtl/exitseq.h"
#include "rtl/progpath.h"
#include "rtl/std_descriptors.h"
#include "spawn/exec.h"
#include "velmorra/library_startup.h"

namespace korvconv {
namespace {

// Start-up in the order of the units, then the main program.
void RunConverter() {
  ResetProgramState();
  // The add-on's directory is opened once, before any of its files.
  rtl::HoldProgramDirectory();
  rtl::crt::ConsoleStartup();
  spawn::ExecStartup();
  velmorra::VelmorraStartup();
  StartupAndDiscovery();
  ConvertAndReport();
}

// After a run-time error: each lock file the run leaves behind, which makes
// the next run wait before it takes it over.
void SayLockFilesLeft() {
  for (const rtl::String& lockFile : lordlock::LockFilesLeft()) {
    rtl::DiagnosticParts parts;
    parts.file = lockFile.view();
    parts.reason = lordlock::kLockFileLeft;
    rtl::WriteDiagnostic(kProgramName, parts);
  }
}

}  // namespace

int KorvconvMain(int argc, char** argv) {
  rtl::OpenClosedStandardDescriptors();
  if (HandleInfoOption(argc, argv, Version)) return 0;
  if (int refused = 0; !TakeDirectoryOption(argc, argv, refused)) return refused;
  rtl::InstallSignalHandlers();
  return rtl::RunProgram(RunConverter, kProgramName, SayLockFilesLeft);
}

}  // namespace korvconv
