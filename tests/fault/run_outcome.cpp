/*
 * Turns the traces of a finished converter run into values a test can compare. ViewOf works on the
 * captured standard output alone, while CheckAddonAfterRun reads the add-on directory as it
 * stands, so it belongs after the run has ended and before the directory is laid again. Neither
 * fails a test itself: findings come back as fields and problem texts, and Describe supplies the
 * run's own words for the failure message.
 */
#include "tests/fault/run_outcome.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <system_error>

namespace faulttool {
namespace {

bool Shows(const std::string& out, const char* text) { return out.find(text) != std::string::npos; }

// The cut adds three dots to the limit: 700 bytes with a limit of 600 give 603.
std::string Tail(const std::string& text, std::size_t bytes) {
  return text.size() <= bytes ? text : "..." + text.substr(text.size() - bytes);
}

}  // namespace

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::StartUp: return "start-up";
    case Stage::Discovery: return "discovery";
    case Stage::Reading: return "reading";
    case Stage::Writing: return "writing";
    case Stage::Verified: return "verified";
  }
  return "?";
}

ScreenView ViewOf(const std::string& out) {
  ScreenView view;
  view.verified = Shows(out, "Verified creation of your new KORVELLA.DAT file.");
  view.couldNotFind = Shows(out, "ERROR: Could NOT find a KORVELLA.DAT file.");
  view.missingCfg = Shows(out, "The file KORVELLA.CFG is missing from this directory.");
  view.listed = Shows(out, "Content of the new Korvella config file is listed below:");
  // The output keeps its earlier lines, so the latest step is tested first: with both the banner
  // and the handle prompt shown, the stage is Writing.
  if (view.verified || view.couldNotFind) {
    view.stage = Stage::Verified;
  } else if (Shows(out, "Enter your Sysop Handle in LORD here:")) {
    view.stage = Stage::Writing;
  } else if (Shows(out, "Located KORVELLA.CFG File.")) {
    view.stage = Stage::Reading;
  } else if (Shows(out, "Running Korvella v3.40 to v4.00 Config Conversion Utility.")) {
    view.stage = Stage::Discovery;
  }
  // Piped, the line ends in LF as the screen's plain rows do.
  static const std::regex closing("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\n$");
  std::smatch m;
  std::string rest = out;
  if (std::regex_search(out, m, closing)) {
    view.runError = std::stoi(m[1].str());
    // The closing line is cut off before the search below, so an ordinary run-time error ending
    // does not count as stray text as well.
    rest = out.substr(0, static_cast<std::size_t>(m.position(0)));
  }
  view.strayRunErrorText = Shows(rest, "Runtime error");
  return view;
}

const char* DatStateName(DatState state) {
  switch (state) {
    case DatState::Absent: return "absent";
    case DatState::Earlier: return "the earlier file";
    case DatState::New: return "the complete new file";
    case DatState::Other: return "something else";
  }
  return "?";
}

DirCheck CheckAddonAfterRun(const SampleAddon& addon, bool withEarlierDat,
                            const std::vector<std::string>& planted, const std::string& newDat) {
  DirCheck check;
  // A missing file reads as an empty optional, which differs from the sample too, and so is
  // reported as changed.
  if (addon.Read("KORVELLA.CFG") != SampleCfg()) check.problems.push_back("KORVELLA.CFG changed");
  if (addon.Read("censor.dat") != SampleCensor()) check.problems.push_back("censor.dat changed");

  const std::optional<std::string> dat = addon.Read("KORVELLA.DAT");
  if (!dat) {
    // An entry that stands there but yields no contents must not pass for an absent one.
    check.dat = addon.Has("KORVELLA.DAT") ? DatState::Other : DatState::Absent;
  } else if (*dat == newDat) {
    check.dat = DatState::New;
  } else if (withEarlierDat && *dat == EarlierDat()) {
    // Without an earlier file laid, even these contents stay Other, the default.
    check.dat = DatState::Earlier;
  }
  // With an earlier file laid, Absent is a problem: the run lost it.
  const bool datAllowed = check.dat == DatState::New ||
                          check.dat == (withEarlierDat ? DatState::Earlier : DatState::Absent);
  if (!datAllowed) {
    check.problems.push_back(std::string("KORVELLA.DAT is ") + DatStateName(check.dat) +
                             (dat ? " (" + std::to_string(dat->size()) + " bytes)" : ""));
  }
  std::error_code ignored;
  // The link itself is examined, so a symbolic link to a file with the right contents is still
  // reported.
  const auto st = std::filesystem::symlink_status(addon.File("KORVELLA.DAT"), ignored);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    check.problems.push_back("KORVELLA.DAT is no regular file");
  }

  for (const std::string& name : addon.Entries()) {
    // Planted names are passed over first, so a planted KORVELLA.CFX does not set cfxLeft.
    if (std::find(planted.begin(), planted.end(), name) != planted.end()) continue;
    if (name == "KORVELLA.CFX") {
      // A lock file left is only flagged; whether it is a fault depends on how the run ended,
      // which the caller knows.
      check.cfxLeft = true;
    } else if (name == "KORVELLA.DAX") {
      check.daxLeft = true;
    } else if (IsTemporaryName(name)) {
      check.problems.push_back("temporary file left: " + name);
    } else if (name != addon.ProgramName() && name != "KORVELLA.CFG" && name != "censor.dat" &&
               name != "KORVELLA.DAT") {
      check.problems.push_back("unexpected entry: " + name);
    }
  }
  return check;
}

std::string Describe(const testsupport::RunResult& result) {
  std::string text = result.signal != 0 ? "killed by signal " + std::to_string(result.signal)
                                        : "exit " + std::to_string(result.exitCode);
  text += "\n--- stdout (end) ---\n" + Tail(result.out, 600);
  text += "\n--- stderr (end) ---\n" + Tail(result.err, 300);
  return text;
}

}  // namespace faulttool
