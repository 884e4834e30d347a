#include "rtl/replacefile_system.h"

#include <cstdio>

#include "rtl/exitseq.h"
#include "rtl/replacefile.h"

namespace rtl::dos {
namespace {

constexpr std::string_view kPrefix = ".korvconv-";
constexpr std::string_view kSuffix = ".tmp";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The temporary file the exit sequence must remove; plain storage, since a
// signal handler reads it.
char pendingTemp[kTempPathMax] = {};

void RemovePendingTemp() {
  if (pendingTemp[0] != '\0') {
    RemoveFileNow(pendingTemp);
    pendingTemp[0] = '\0';
  }
}

bool IsNameLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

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

bool IsTemporaryFileName(std::string_view name) {
  if (name.size() != kPrefix.size() + kTempSuffixLength + kSuffix.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  const std::string_view letters = name.substr(kPrefix.size(), kTempSuffixLength);
  for (const char c : letters) {
    if (!IsNameLetter(c)) return false;
  }
  return true;
}

void WatchForTemp() { AtExitSequence(RemovePendingTemp); }

void TrackTemp(const char* path) { std::snprintf(pendingTemp, sizeof pendingTemp, "%s", path); }

void ForgetTemp() {
  pendingTemp[0] = '\0';
  RemoveExitCleanup(RemovePendingTemp);
}

}  // namespace rtl::dos
