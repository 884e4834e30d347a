// A throw-away directory under the system's temporary directory, removed
// with everything in it (read-only entries included) when the owner goes,
// and small helpers to plant and read its entries. The same on both
// systems; the tests of either, and the fuzz targets, make theirs here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/bstring.h"

namespace testsupport {

class ScratchDir {
 public:
  // tag names the directory (korv-<tag>.XXXXXX), so a left-over one says
  // which tests made it.
  explicit ScratchDir(const std::string& tag = "test");
  // The same under `root` instead of the temporary directory.
  ScratchDir(const std::string& tag, const std::filesystem::path& root);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The full name of an entry, with the system's separator.
  std::string File(const std::string& name) const;
  std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
  // The full name of an entry as the program holds it: the system's bytes
  // on POSIX, code page 437 on Windows.
  rtl::String Name(std::string_view name) const;

  // Replaces whatever entry stands under name (a link is not followed) by a
  // regular file holding bytes; gives the file's full name. A mode without
  // the owner's write bit makes the file read-only on Windows.
  std::string Write(const std::string& name, const std::string& bytes = {},
                    unsigned mode = 0644) const;
  std::string Read(const std::string& name) const;  // throws when missing
  bool Has(const std::string& name) const;          // any entry, links included
  std::vector<std::string> Entries() const;         // sorted names, dot files included

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// A file that may not be written: no write bits on POSIX, the read-only
// attribute on Windows.
void SetReadOnly(const std::filesystem::path& file, bool readOnly);
bool IsReadOnly(const std::filesystem::path& file);

// The bytes of the file at path; empty when it cannot be read.
std::string FileContents(const std::string& path);

}  // namespace testsupport
