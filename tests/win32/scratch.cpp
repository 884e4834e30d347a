/*
 * Gives each test a fresh directory under the system's temporary path and deletes it when the
 * ScratchDir is destroyed. Entries are written, read and listed by name relative to that
 * directory. The attribute helpers serve tests that need a read-only file, and the destructor also
 * uses them to make the tree deletable.
 */
#include "tests/win32/scratch.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "rtl/win32/widename.h"

namespace win32test {
namespace {

std::filesystem::path UniqueDirectory() {
  static unsigned counter = 0;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    std::ostringstream name;
    name << "korvconv-" << ::GetCurrentProcessId() << '-' << ::GetTickCount() << '-' << ++counter;
    std::error_code error;
    // create_directory returns false when the name is already taken, so the loop moves on to a
    // higher counter until it has made a directory itself.
    if (std::filesystem::create_directory(base / name.str(), error)) return base / name.str();
  }
}

}  // namespace

ScratchDir::ScratchDir() : path_(UniqueDirectory()) {}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Windows can refuse to delete a read-only file, so that attribute is cleared before remove_all
  // runs.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    SetReadOnly(entry.path(), false);
  }
  std::filesystem::remove_all(path_, ignored);
}

rtl::String ScratchDir::Name(std::string_view entry) const {
  rtl::String dir;
  if (!rtl::win32::NarrowName(path_.wstring(), dir)) std::abort();
  rtl::String name = dir;
  name.push_back('\\');
  name.append(entry);
  return name;
}

void ScratchDir::Write(std::string_view entry, std::string_view bytes) const {
  // The stream is a temporary, closed at the end of the statement, so the bytes can be read back
  // at once; binary mode keeps line ends as given.
  std::ofstream(path_ / entry, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::Read(std::string_view entry) const {
  std::ifstream in(path_ / entry, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchDir::Has(std::string_view entry) const {
  return std::filesystem::exists(path_ / entry);
}

std::string ScratchDir::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string out;
  // A space follows the last name too: entries b and a give "a b ", and an empty directory gives
  // an empty text.
  for (const auto& name : names) out += name + " ";
  return out;
}

void SetReadOnly(const std::filesystem::path& path, bool readOnly) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  ::SetFileAttributesW(path.c_str(), wanted);
}

bool IsReadOnly(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace win32test
