// What a run of the converter left behind: the steps its screen shows, the
// run-time error line it ended with, and the state of the add-on directory,
// checked against what no failure may ever cause.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/fault/sample_addon.h"
#include "tests/support/run_result.h"

namespace faulttool {

// How far the run got, by the lines it showed (the last one reached).
enum class Stage {
  StartUp,    // nothing shown yet: the run-time and library start-up
  Discovery,  // the banner: looking for KORVELLA.CFG
  Reading,    // KORVELLA.CFG located: reading it
  Writing,    // the sysop was asked: writing KORVELLA.DAT
  Verified,   // the check after the write has shown its line
};
const char* StageName(Stage stage);

struct ScreenView {
  Stage stage = Stage::StartUp;
  bool verified = false;      // "Verified creation of your new KORVELLA.DAT file."
  bool couldNotFind = false;  // "ERROR: Could NOT find a KORVELLA.DAT file."
  bool missingCfg = false;    // "The file KORVELLA.CFG is missing from this directory."
  bool listed = false;        // the listing of the new configuration
  std::optional<int> runError;  // the code of the closing "Runtime error NNN at SSSS:OOOO."
  bool strayRunErrorText = false;  // "Runtime error" anywhere but in a closing line
};
ScreenView ViewOf(const std::string& out);

enum class DatState { Absent, Earlier, New, Other };
const char* DatStateName(DatState state);

struct DirCheck {
  DatState dat = DatState::Other;
  bool cfxLeft = false;
  bool daxLeft = false;
  std::vector<std::string> problems;  // empty when nothing was lost or left behind
};
// The files after a run of the sample: KORVELLA.CFG and censor.dat as laid,
// KORVELLA.DAT the earlier file (or none) or the complete new one, no
// temporary file and nothing else new but the two lock files and the
// entries the test planted itself. newDat is the complete new file (for a
// handle other than the typed answers').
DirCheck CheckAddonAfterRun(const SampleAddon& addon, bool withEarlierDat,
                            const std::vector<std::string>& planted = {},
                            const std::string& newDat = NewDat());

// Exit status and the ends of both outputs, for a failure message.
std::string Describe(const testsupport::RunResult& result);

}  // namespace faulttool
