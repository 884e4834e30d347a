// A throw-away directory under the system's temporary directory, removed
// with everything in it (read-only subdirectories included) when the owner
// goes, and small helpers to plant and read its entries.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class ScratchDir {
 public:
  // tag names the directory (korv-<tag>.XXXXXX), so a left-over one says
  // which tests made it.
  explicit ScratchDir(const std::string& tag = "test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Replaces whatever entry stands under name (a link is not followed) by a
  // regular file holding bytes; gives the file's full name.
  std::string Write(const std::string& name, const std::string& bytes = {},
                    mode_t mode = 0644) const;
  std::string Read(const std::string& name) const;  // throws when missing
  bool Has(const std::string& name) const;          // any entry, links included
  std::vector<std::string> Entries() const;         // sorted names, dot files included

 private:
  std::string path_;
};

// The bytes of the file at path; empty when it cannot be read.
std::string FileContents(const std::string& path);

}  // namespace testsupport
