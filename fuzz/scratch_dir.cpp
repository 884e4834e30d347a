/*
 * Keeps one directory for the whole process, made by the first call that needs its path and
 * removed at exit. The write, remove and exists functions build their paths from ScratchDir, so
 * any of them may come first. A directory or file that cannot be made ends the run through
 * Require.
 */
#include "fuzz/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "fuzz/require.h"

namespace fuzz {
namespace {

std::string MakeDir() {
  // Millions of runs each write a file: keep them off the disk when possible
  // (fuzz/run.sh points TMPDIR at a tmpfs it clears afterwards).
  const char* tmp = std::getenv("TMPDIR");
  const std::string root = tmp != nullptr && *tmp != '\0'     ? tmp
                           : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                             : "/tmp";
  std::string pattern = root + "/korv-fuzz.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  Require(::mkdtemp(buf.data()) != nullptr, "a scratch directory can be made");
  return buf.data();
}

// Relies on the directory holding no subdirectories: unlink does not remove them, and rmdir needs
// an empty directory.
void RemoveDir() {
  const std::string& dir = ScratchDir();
  if (DIR* listing = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(listing)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((dir + "/" + name).c_str());
    }
    ::closedir(listing);
  }
  ::rmdir(dir.c_str());
}

}  // namespace

const std::string& ScratchDir() {
  // Never destroyed, so that the removal at exit can still name it.
  static const std::string* const dir = [] {
    const auto* made = new std::string(MakeDir());
    std::atexit(RemoveDir);
    return made;
  }();
  return *dir;
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Require(fd >= 0, "a scratch file can be written");
  // write may take fewer bytes than offered, so the loop goes on with the rest; empty input leaves
  // an empty file.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    Require(n > 0, "a scratch file takes its bytes");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

void RemoveScratchFile(const std::string& name) { ::unlink((ScratchDir() + "/" + name).c_str()); }

bool ScratchFileExists(const std::string& name) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as existing.
  return ::lstat((ScratchDir() + "/" + name).c_str(), &st) == 0;
}

}  // namespace fuzz
