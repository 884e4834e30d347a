// What the Windows tests share: a scratch directory of their own, and the
// bytes and attributes of the files in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "rtl/bstring.h"

namespace win32test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of an entry as the program holds it: code page 437 bytes.
  rtl::String Name(std::string_view entry) const;
  std::filesystem::path operator/(std::string_view entry) const { return path_ / entry; }

  void Write(std::string_view entry, std::string_view bytes) const;
  std::string Read(std::string_view entry) const;
  bool Has(std::string_view entry) const;
  // Every entry's name, sorted.
  std::string Listing() const;

 private:
  std::filesystem::path path_;
};

void SetReadOnly(const std::filesystem::path& path, bool readOnly);
bool IsReadOnly(const std::filesystem::path& path);

}  // namespace win32test
