/*
 * Supplies the sample's input files, the exact bytes expected after a conversion, and the
 * directory in which they are laid. The expected texts are built from the same fields as the
 * configuration, so tests can compare whole files byte for byte. A SampleAddon copies the program
 * in once; Lay then resets the directory before a run, and FindTemporaryFile can be polled while
 * the run writes.
 */
#include "tests/fault/sample_addon.h"

#include <filesystem>
#include <system_error>

#include "tests/fault/file_bytes.h"

namespace faulttool {
namespace {

// A KORVELLA.DAT of the sample's fields with this handle and these numbers.
std::string DatOfTheSample(const std::string& handle, const std::string& numbers) {
  // The numbers text brings its own line ends, since nothing is appended after it.
  return "/srv/bbs/sapphire-grotto/doors/legend-of-the-red-dragon/v4.07/\r\n"
         "/srv/bbs/sapphire-grotto/doors/legend-of-the-red-dragon/igm/korvella/\r\n" +
         handle + "\r\nThe Sapphire Grotto BBS - Node Network\r\nVexmoor the Bold\r\n"
                  "Ingrid Halvorsen-Achebe\r\n" + numbers;
}

}  // namespace

const std::string& SampleCfg() {
  static const std::string cfg =
      "The Sapphire Grotto BBS - Node Network\r\n"
      "/srv/bbs/sapphire-grotto/doors/legend-of-the-red-dragon/v4.07/\r\n"
      "Vexmoor the Bold\r\n"
      "Ingrid Halvorsen-Achebe\r\n"
      "14\r\n"
      "3\r\n"
      "2000000000\r\n"
      "-45\r\n"
      "777\r\n"
      "0\r\n"
      "12\r\n"
      "/srv/bbs/sapphire-grotto/doors/legend-of-the-red-dragon/igm/korvella/\r\n";
  return cfg;
}

const std::string& SampleCensor() {
  static const std::string censor = "DRAGONSPIT\r\nGOBLINFART\r\n";
  return censor;
}

const std::string& EarlierDat() {
  static const std::string dat =
      DatOfTheSample("OLD HANDLE", "14\r\n12\r\n1\r\n918273\r\n2000000000\r\n801\r\n5\r\n");
  return dat;
}

// Number lines: owner number, level, robberies, vault gold, invested gold,
// vault gems, invested gems.
std::string NewDatWithHandle(const std::string& handle) {
  std::string upper = handle;
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  // These are SampleCfg's seven numbers in another order: its last one, 12, moves to second place,
  // and -45 comes before 2000000000. A change there must be repeated here.
  return DatOfTheSample(upper, "14\r\n12\r\n3\r\n-45\r\n2000000000\r\n777\r\n0\r\n");
}

const std::string& NewDat() {
  static const std::string dat = NewDatWithHandle("sysop");
  return dat;
}

bool IsTemporaryName(const std::string& name) {
  // rfind with position 0 tests for the prefix. ".korvconv-7.tmp" matches; the program's default
  // name "korvconv" lacks the leading dot and does not.
  return name.rfind(".korvconv-", 0) == 0 && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// program_ is built from dir_, so dir_ must stay declared before it in the class.
SampleAddon::SampleAddon(const std::string& program, const std::string& programName)
    : programName_(programName), program_(dir_.File(programName)) {
  CopyFile(program, program_, 0755);
}

void SampleAddon::Lay(bool withEarlierDat) const {
  for (const std::string& name : dir_.Entries()) {
    // The program survives the reset, so one SampleAddon can serve several runs.
    if (name == programName_) continue;
    std::error_code ignored;
    std::filesystem::remove_all(dir_.File(name), ignored);
  }
  WriteFile(File("KORVELLA.CFG"), SampleCfg());
  WriteFile(File("censor.dat"), SampleCensor());
  if (withEarlierDat) WriteFile(File("KORVELLA.DAT"), EarlierDat(), kEarlierDatMode);
}

std::optional<std::string> SampleAddon::Read(const std::string& name) const {
  return ReadFile(File(name));
}

std::optional<TemporarySeen> SampleAddon::FindTemporaryFile() const {
  for (const std::string& name : dir_.Entries()) {
    if (!IsTemporaryName(name)) continue;
    std::error_code gone;  // the run may rename it away meanwhile
    const std::uintmax_t size = std::filesystem::file_size(dir_ / name, gone);
    // A file that vanished between the listing and the size query sets the error code; the search
    // then goes on to the next name.
    if (!gone) return TemporarySeen{name, static_cast<long long>(size)};
  }
  return std::nullopt;
}

}  // namespace faulttool
