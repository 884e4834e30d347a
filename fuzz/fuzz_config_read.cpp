// Any bytes as KORVELLA.CFG, read by OLD_READ_CONFIG into the old record.
//
// An invalid number (106) is an expected end of the run. A finding is any
// other run-time error, a record that differs from the independent reading
// of the same bytes, or a lock file left when the read went through (or
// missing when it did not: the run ends holding it).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "converter/config_files.h"
#include "converter/program_state.h"
#include "fuzz/reference_config.h"
#include "fuzz/require.h"
#include "rtl/dosfile.h"
#include "rtl/runerror.h"
#include "rtl/textfile.h"
#include "tests/support/scratch_dir.h"

namespace {

using fuzz::Require;

// Millions of runs each write a file: keep them off the disk when possible
// (fuzz/run.sh points TMPDIR at a tmpfs it clears afterwards).
std::filesystem::path ScratchRoot() {
  const char* tmp = std::getenv("TMPDIR");
  if ((tmp == nullptr || *tmp == '\0') && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The directory of the whole run, removed with what it holds at the exit.
const testsupport::ScratchDir& Scratch() {
  static const testsupport::ScratchDir dir("fuzz", ScratchRoot());
  return dir;
}

void RequireSameRecord(const korvconv::OLD_Config_Info& got, const fuzz::ReferenceOldConfig& want) {
  Require(got.BBS_Name.view() == want.BBS_Name, "BBS_Name as read");
  Require(got.LordPath.view() == want.LordPath, "LordPath as read");
  Require(got.OwnerName.view() == want.OwnerName, "OwnerName as read");
  Require(got.RealName.view() == want.RealName, "RealName as read");
  Require(got.OwnerNum == want.OwnerNum, "OwnerNum as read");
  Require(got.TimesRobbed == want.TimesRobbed, "TimesRobbed as read");
  Require(got.PGold == want.PGold, "PGold as read");
  Require(got.Gold == want.Gold, "Gold as read");
  Require(got.Gems == want.Gems, "Gems as read");
  Require(got.PGems == want.PGems, "PGems as read");
  Require(got.OwnerLevel == want.OwnerLevel, "OwnerLevel as read");
  Require(got.IGMPath.view() == want.IGMPath, "IGMPath as read");
}

// A run-time error leaves the file open and its lock on disk, as the program
// ends there; the next input starts clean.
void CleanUpAfterRunError() {
  rtl::Close(korvconv::OldCFG_File);
  rtl::IOResult();
  std::error_code ignored;
  std::filesystem::remove(Scratch() / "KORVELLA.CFX", ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Scratch().Write("KORVELLA.CFG", std::string(bytes));
  korvconv::ResetProgramState();
  rtl::InOutRes = 0;
  korvconv::OldCFG_FN = Scratch().Name("KORVELLA.CFG");

  int error = 0;
  try {
    korvconv::OLD_READ_CONFIG();
  } catch (const rtl::RunError& e) {
    error = e.code();
  }

  const fuzz::ReferenceRead expected = fuzz::ReadReferenceConfig(bytes);
  Require(error == 0 || error == rtl::dos::kInvalidNumericFormat.value,
          "no run-time error but 106");
  Require((error != 0) == expected.invalidNumber, "106 exactly for a word that is no number");
  RequireSameRecord(korvconv::TOldCFG, expected.record);
  Require(Scratch().Has("KORVELLA.CFX") == (error != 0),
          "the lock file stays only when the read ends in a run-time error");
  if (error != 0) CleanUpAfterRunError();
  return 0;
}
