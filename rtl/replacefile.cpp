// The half of a replacement that is the same on every system: the
// temporary file's name and its creation, the record the exit sequence
// removes it by, and the checks of the public calls against the state.
#include "rtl/replacefile.h"

#include <cstdio>

#include "rtl/dospath.h"
#include "rtl/exitseq.h"
#include "rtl/replacefile_system.h"

namespace rtl::dos {
namespace {

constexpr std::string_view kPrefix = ".korvconv-";
constexpr std::string_view kSuffix = ".tmp";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Names to try before the directory counts as refusing new files; with 62^12
// names a clash is already rare.
constexpr int kNameAttempts = 16;

// The temporary file the exit sequence must remove; plain storage, since a
// signal handler reads it.
char pendingTemp[kTempPathMax] = {};

void RemovePendingTemp() {
  if (pendingTemp[0] != '\0') {
    RemoveFileNow(pendingTemp);
    pendingTemp[0] = '\0';
  }
}

// Registers the removal before a temporary file can exist: a registration
// that finds no room ends the run there, with nothing on disk.
void WatchForTemp() { AtExitSequence(RemovePendingTemp); }

void TrackTemp(const char* path) { std::snprintf(pendingTemp, sizeof pendingTemp, "%s", path); }

void ForgetTemp() {
  pendingTemp[0] = '\0';
  RemoveExitCleanup(RemovePendingTemp);
}

bool IsNameLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "<dir>.korvconv-<letters>.tmp" into out, the letters chosen by the random
// bytes; false when it does not fit.
bool FormatTempName(std::string_view dir, const unsigned char (&random)[kTempSuffixLength],
                    char* out, std::size_t size) {
  char letters[kTempSuffixLength + 1];
  for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
    letters[i] = kAlphabet[random[i] % (sizeof kAlphabet - 1)];
  }
  letters[kTempSuffixLength] = '\0';
  const int length = std::snprintf(out, size, "%.*s%.*s%s%.*s", static_cast<int>(dir.size()),
                                   dir.data(), static_cast<int>(kPrefix.size()), kPrefix.data(),
                                   letters, static_cast<int>(kSuffix.size()), kSuffix.data());
  return length >= 0 && static_cast<std::size_t>(length) < size;
}

}  // namespace

bool IsTemporaryFileName(std::string_view name) {
  if (name.size() != kPrefix.size() + kTempSuffixLength + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  const std::string_view letters = name.substr(kPrefix.size(), kTempSuffixLength);
  for (const char c : letters) {
    if (!IsNameLetter(c)) return false;
  }
  return true;
}

DosCode CreateTemp(Replacement& r, std::uint32_t mode) {
  const std::string_view dir = DirectoryPart(r.target.view());
  WatchForTemp();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    unsigned char random[kTempSuffixLength];
    TempNameRandom(random);
    if (!FormatTempName(dir, random, r.temp, sizeof r.temp)) {
      r.temp[0] = '\0';
      return kPathNotFound;
    }
    // The temporary file never stands on disk unknown to the exit sequence.
    const TerminationHeld held;
    const DosCode code = OpenNewTemp(r.temp, mode, r.handle);
    if (code.ok()) {
      TrackTemp(r.temp);
      return kOk;
    }
    if (code != kFileExists) {
      r.temp[0] = '\0';
      return code;
    }
  }
  r.temp[0] = '\0';
  return kAccessDenied;
}

void DropTemp(Replacement& r) {
  if (r.handle != kNoHandle) {
    CloseGivenUp(r.handle);
    r.handle = kNoHandle;
  }
  if (r.temp[0] != '\0') {
    // If the removal fails the exit sequence tries once more.
    if (RemoveTemp(r.temp)) ForgetTemp();
    r.temp[0] = '\0';
  }
}

void TempTookName(Replacement& r) {
  ForgetTemp();
  r.temp[0] = '\0';
}

DosCode CheckBeforeCommit(const Replacement& r) {
  return r.check != nullptr ? r.check(r.checkedName) : kOk;
}

DosCode BeginReplace(const String& name, Replacement& r, CommitCheck check) {
  r = Replacement{};
  r.check = check;
  r.checkedName = name;
  return BeginOnSystem(name, r);
}

DosCode WriteReplacement(Replacement& r, const void* buf, std::size_t count) {
  if (StateOf(r) == ReplaceState::Idle) return kFileNotOpen;
  return WriteOnSystem(r, buf, count);
}

DosCode CommitReplace(Replacement& r) {
  if (StateOf(r) == ReplaceState::Idle) return kFileNotOpen;
  return CommitOnSystem(r);
}

void AbandonReplace(Replacement& r) {
  DropTemp(r);
  r.written.clear();
}

}  // namespace rtl::dos
