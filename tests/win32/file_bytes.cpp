// Whole files on Windows, through handles no child inherits (those of the
// C run-time would be).
#include "tests/fault/file_bytes.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace faulttool {
namespace {

// Writes and reads whole files with Win32 calls, each through a handle that is closed when its
// scope ends. Writing creates the file afresh and throws on failure. Reading returns nullopt on
// failure, so an empty file and an unreadable one stay distinct.
class OwnHandle {
 public:
  explicit OwnHandle(HANDLE h) : h_(h) {}
  ~OwnHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  OwnHandle(const OwnHandle&) = delete;
  OwnHandle& operator=(const OwnHandle&) = delete;
  HANDLE get() const { return h_; }
  bool IsOpen() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode) {
  // DeleteFileW refuses a read-only file, so the attributes are reset before the old file is
  // deleted.
  const std::wstring name = Wide(path);
  ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(name.c_str());
  // Only the owner's write bit counts: mode 0644 gives a normal file, 0444 a read-only one.
  const DWORD attributes = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  {
    // CREATE_NEW fails while the name still exists, so a deletion that failed above ends in the
    // exception below.
    const OwnHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) throw std::runtime_error("cannot create " + path);
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) ||
        written != bytes.size()) {
      throw std::runtime_error("cannot write " + path);
    }
  }
  ::SetFileAttributesW(name.c_str(), attributes);
}

std::optional<std::string> ReadFile(const std::string& path) {
  const OwnHandle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) return std::nullopt;
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return bytes;
}

}  // namespace faulttool
