/*
 * Answers questions about the entry at a DOS name: which file it is, whether it still stands,
 * opens for reading or is a link leading nowhere. The functions that go through LookUp judge the
 * entry's own stat, so a link counts as itself, while IdentityAt takes the name exactly as given.
 * An identity taken from a name or an open handle can later go to DeleteIfStill, which deletes
 * only an entry that still matches it.
 */
#include "rtl/dosentry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "rtl/ctrlbreak.h"
#include "rtl/dospath.h"
#include "rtl/dospattern.h"
#include "rtl/posix/dir_listing.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/dosname.h"
#include "rtl/posix/root_walk.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

bool IsRegularFile(std::string_view dir, std::string_view entry) {
  String path(dir);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(entry);
  struct stat st {};
  return sys::Lstat(CName(path).text, &st) == 0 && S_ISREG(st.st_mode);
}

// A new file can get a deleted one's inode number, so the change time is compared too. That time
// also moves on a write, chmod or rename, after which an older identity no longer matches.
EntryIdentity IdentityOfStat(const struct stat& st) {
  return EntryIdentity{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

}  // namespace

bool FindEntry(const String& name, String& own, EntryIdentity& out) {
  Entry entry;
  if (LookUp(name, entry).failed() || !entry.found) return false;
  own = entry.name;
  out = IdentityOfStat(entry.st);
  return true;
}

DosCode IdentityOfOpen(Handle h, EntryIdentity& out) {
  struct stat st {};
  if (sys::Fstat(h, &st) != 0) return DosErrorFromErrno(errno, Doing::Search);
  out = IdentityOfStat(st);
  return kOk;
}

DosCode IdentityAt(const String& name, bool& stands, EntryIdentity& out) {
  const CName path(name);
  struct stat st {};
  stands = sys::Lstat(path.text, &st) == 0;
  if (stands) {
    out = IdentityOfStat(st);
    return kOk;
  }
  // ENOENT is an answer here: stands is false, the code is kOk and out keeps its old value.
  return errno == ENOENT ? kOk : DosErrorFromErrno(errno, Doing::Search, path.text);
}

bool IdentityOf(const String& name, EntryIdentity& out) {
  String own;
  return FindEntry(name, own, out);
}

// A link to a regular file gives false, as the link's own mode is tested.
DosCode RegularFileStands(const String& name, bool& stands) {
  Entry entry;
  const DosCode code = LookUp(name, entry);
  stands = code.ok() && entry.found && S_ISREG(entry.st.st_mode);
  return code;
}

DosCode DeleteIfStill(const String& name, const EntryIdentity& seen) {
  CheckBreakInFileOp();
  Entry entry;
  if (const DosCode code = LookUp(name, entry); code.failed()) return code;
  if (!entry.found || IdentityOfStat(entry.st) != seen) return kFileNotFound;
  return DeleteEntry(entry);
}

DosCode FileOpensForReading(const String& name, bool& opens) {
  Handle handle = kNoHandle;
  const DosCode opened = OpenRead(name, handle);
  opens = opened.ok();
  // Running out of handles says nothing about the file, so it is passed on; other refusals return
  // kOk with opens false.
  if (opened == kTooManyOpenFiles) return opened;
  return opens ? Close(handle) : kOk;
}

bool IsDanglingLink(const String& name) {
  Entry entry;
  if (LookUp(name, entry).failed() || !entry.found || !S_ISLNK(entry.st.st_mode)) return false;
  if (!MayFollow(entry.st)) return false;  // where it leads is not looked at
  struct stat target {};
  return sys::Stat(CName(entry.name).text, &target) != 0;
}

bool OtherCaseVariantExists(const String& name) {
  const std::string_view whole = name.view();
  const std::string_view base = whole.substr(LastComponentStart(whole));
  // The directory as named, its trailing slash kept so that "/" stays "/".
  const std::string_view dir = DirectoryToOpen(whole);
  sys::DirListing listing(CName(dir).text);
  if (!listing.IsOpen()) return false;
  while (const dirent* entry = listing.Next()) {
    const std::string_view entryName(entry->d_name);
    // For README.TXT a regular file readme.txt counts, but a directory or link of that name does
    // not.
    if (entryName != base && EqualIgnoringCase(entryName, base) && IsRegularFile(dir, entryName)) {
      return true;
    }
  }
  return false;
}

}  // namespace rtl::dos
