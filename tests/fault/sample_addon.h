// The add-on directory the reliability cases convert: a KORVELLA.CFG, a
// censor.dat, and in one variant an earlier KORVELLA.DAT; with the program
// copied in, since it works on the directory its own file lies in. The new
// KORVELLA.DAT spans three 128-byte blocks, so a failure can strike with
// none, one or two blocks on the disk. The same on both systems.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace faulttool {

// The sysop's answer at the prompt, then the key for the pause.
inline constexpr const char* kTypedAnswers = "sysop\n\n";

const std::string& SampleCfg();
const std::string& SampleCensor();
const std::string& EarlierDat();     // a conversion made before, mode kEarlierDatMode
const std::string& NewDat();         // the complete new file for kTypedAnswers
// The complete new file when the sysop types `handle` (a-z only) instead.
std::string NewDatWithHandle(const std::string& handle);
inline constexpr unsigned kEarlierDatMode = 0640;

// The name of the replacement's temporary file, as it stands in a directory.
bool IsTemporaryName(const std::string& name);

// A temporary file that stands in the directory: its name and its size.
struct TemporarySeen {
  std::string name;
  long long size = 0;
};

class SampleAddon {
 public:
  // Copies `program` into a fresh directory under `programName` (which
  // must end in .EXE on Windows).
  explicit SampleAddon(const std::string& program, const std::string& programName = "korvconv");

  // Removes every entry but the program, then lays the sample files.
  void Lay(bool withEarlierDat) const;

  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::string& Program() const { return program_; }
  const std::string& ProgramName() const { return programName_; }
  std::optional<std::string> Read(const std::string& name) const;
  bool Has(const std::string& name) const { return dir_.Has(name); }
  std::vector<std::string> Entries() const { return dir_.Entries(); }
  // The replacement's temporary file while a run writes it.
  std::optional<TemporarySeen> FindTemporaryFile() const;

 private:
  testsupport::ScratchDir dir_{"test"};
  std::string programName_;
  std::string program_;
};

}  // namespace faulttool
