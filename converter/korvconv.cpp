#include "converter/korvconv.h"

#include "converter/conversion.h"
#include "converter/directory_option.h"
#include "converter/discovery.h"
#include "converter/info_options.h"
#include "converter/program_state.h"
#include "rtl/console/crt.h"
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

}  // namespace

int KorvconvMain(int argc, char** argv) {
  rtl::OpenClosedStandardDescriptors();
  if (HandleInfoOption(argc, argv, Version)) return 0;
  if (int refused = 0; !TakeDirectoryOption(argc, argv, refused)) return refused;
  rtl::InstallSignalHandlers();
  return rtl::RunProgram(RunConverter, kProgramName);
}

}  // namespace korvconv
