/*
 * Makes a uniquely named directory, plants and reads files in it, and removes the whole tree in
 * the destructor. Removal and the queries ignore file system errors, so clean-up does not throw
 * over a missing or locked entry, while making the directory, writing a file and reading a missing
 * one throw. The free functions at the end work on any path, and Write uses SetReadOnly to get a
 * read-only file out of its way.
 */
#include "tests/support/scratch_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kWriteBits =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// Children first; a directory is opened up before it is listed, and a
// read-only file made writable, as Windows will not remove it otherwise.
// An entry whose status cannot be read is removed all the same: a C++
// library built with 32-bit times cannot stat a file dated after 2038.
void RemoveTree(const fs::path& path) {
  std::error_code ignored;
  // The link itself is looked at, so a link to a directory is removed as an entry and its target
  // is left alone.
  const fs::file_status st = fs::symlink_status(path, ignored);
  if (st.type() == fs::file_type::not_found) return;
  if (fs::is_directory(st)) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The names are gathered first, so that nothing is removed from a directory while it is still
    // being listed.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
      children.push_back(it->path());
    }
    for (const fs::path& child : children) RemoveTree(child);
  } else if (fs::is_regular_file(st)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove(path, ignored);
}

// korv-<tag>.XXXXXX, private to its owner as mkdtemp makes it.
fs::path MakeUnique(const fs::path& root, const std::string& tag) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  // sizeof counts the closing zero: 63 bytes hold 62 letters, so the inclusive range is 0 to 61.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "korv-" + tag + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[letter(pick)];
    std::error_code error;
    // False without an error means a directory of that name exists already: another name is tried.
    // A real error ends the attempts at once.
    if (fs::create_directory(root / name, error)) {
      fs::permissions(root / name, fs::perms::owner_all, fs::perm_options::replace, error);
      return root / name;
    }
    if (error) throw std::runtime_error("cannot make a scratch directory in " + root.string());
  }
  throw std::runtime_error("no free scratch directory name in " + root.string());
}

}  // namespace

ScratchDir::ScratchDir(const std::string& tag) : ScratchDir(tag, fs::temp_directory_path()) {}

// path_ is made from dir_, so dir_ must stay declared before it in the class.
ScratchDir::ScratchDir(const std::string& tag, const fs::path& root)
    : dir_(MakeUnique(root, tag)), path_(dir_.string()) {}

ScratchDir::~ScratchDir() { RemoveTree(dir_); }

std::string ScratchDir::File(const std::string& name) const {
  return path_ + static_cast<char>(fs::path::preferred_separator) + name;
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes,
                              unsigned mode) const {
  const std::string file = File(name);
  std::error_code ignored;
  // Changing permissions follows a link, so only a regular file is made writable; a link is just
  // removed, its target untouched.
  if (fs::is_regular_file(fs::symlink_status(file, ignored))) SetReadOnly(file, false);
  fs::remove(file, ignored);
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  // Closing flushes what is still buffered, so the check after it also catches a write that fails
  // only then, as on a full disk.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file);
  // The mode comes last, since a mode such as 0444 would forbid opening the file for writing. This
  // form throws when it fails.
  fs::permissions(file, static_cast<fs::perms>(mode), fs::perm_options::replace);
  return file;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing file " + name);
  std::ostringstream all;
  // An empty file inserts nothing and sets the fail bit of all, yet str() still gives the empty
  // string.
  all << in.rdbuf();
  return all.str();
}

bool ScratchDir::Has(const std::string& name) const {
  std::error_code ignored;
  // The link's own status is asked for, so a dangling link counts as present.
  return fs::exists(fs::symlink_status(dir_ / name, ignored));
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (fs::directory_iterator it(dir_, ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void SetReadOnly(const fs::path& file, bool readOnly) {
  std::error_code ignored;
  fs::permissions(file, kWriteBits, readOnly ? fs::perm_options::remove : fs::perm_options::add,
                  ignored);
}

bool IsReadOnly(const fs::path& file) {
  std::error_code error;
  const fs::file_status st = fs::status(file, error);
  // A missing file, or one whose status cannot be read, is not read-only. The owner's bit alone
  // decides, though SetReadOnly changes all three.
  return !error && fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  if (in) all << in.rdbuf();
  return all.str();
}

}  // namespace testsupport
