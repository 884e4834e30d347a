// Holding a directory on Linux: it is opened (walked by descriptors as
// root, through no link of another user), the working directory becomes
// it, and names in it are given to the system relative to it from then on.
#include "rtl/held_directory.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "rtl/dospath.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/held_directory.h"
#include "rtl/posix/owned_fd.h"
#include "rtl/posix/root_walk.h"
#include "rtl/posix/sys.h"
#include "rtl/runerror.h"

namespace rtl {
namespace {

// The held directory's name, ending in its separator; plain storage, since
// a signal handler reads it. Empty while none is held.
char heldName[String::kCapacity + 1] = {};
std::size_t heldLength = 0;

// The directory, opened as root may open it (dos::Walk), else as the
// system follows its name; -1 when it cannot be opened.
int OpenDirectory(const char* name) {
  if (!dos::RunsAsRoot()) return sys::OpenPathAt(AT_FDCWD, name, O_DIRECTORY);
  dos::WalkEnd end;
  dos::UnsafeLink unsafe;
  if (!dos::Walk(name, end, unsafe)) {
    if (unsafe.met) dos::RefuseLink(unsafe.name, unsafe.owner);
    return -1;
  }
  return sys::OpenPathAt(end.parent.get(), end.last, O_DIRECTORY | O_NOFOLLOW);
}

}  // namespace

const char* sys::OnDisk(const char* path) {
  if (heldLength == 0 || std::strncmp(path, heldName, heldLength) != 0) return path;
  const char* rest = path + heldLength;
  return *rest == '\0' ? "." : rest;
}

const char* sys::OnDiskAt(int dir, const char* name) {
  return dir == AT_FDCWD ? OnDisk(name) : name;
}

void HoldDirectory(const String& directory) {
  if (directory.empty()) return;
  const dos::CName name(directory);
  heldLength = 0;  // the name itself is walked, not mapped onto an earlier one
  const dos::PathFd opened(OpenDirectory(name.text));
  if (!opened.IsOpen() || sys::Fchdir(opened.get()) != 0) {
    // As root, a later step must not walk the name again, since a link of
    // another user's may stand there by then: the run ends instead.
    if (dos::RunsAsRoot()) {
      RaiseRunError(dos::DosErrorFromErrno(errno, dos::Doing::Open, name.text), CauseInFile(directory));
    }
    return;
  }
  std::memcpy(heldName, name.text, std::strlen(name.text) + 1);
  heldLength = std::strlen(heldName);
}

void LetGoOfHeldDirectoryForTest() { heldLength = 0; }

}  // namespace rtl
