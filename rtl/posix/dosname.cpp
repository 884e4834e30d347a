#include "rtl/posix/dosname.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "rtl/dospath.h"
#include "rtl/dospattern.h"
#include "rtl/posix/dir_listing.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

bool HasLetters(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

// The last listing that found no spelling of a name at all. A lock file is
// first looked for and then created exclusively, each step asking the same
// question of the directory within microseconds: the creation takes the
// first one's answer instead of a second listing, and instead of a second
// lstat of the exact name, which its O_EXCL open answers as well. The answer
// serves the very next look-up only (whatever it is, it forgets the answer);
// a peer's spelling made in between is what the lock's own check after its
// creation is there for, as it is for one made just after a listing. No
// clock decides, so a run makes the same calls however busy the machine is.
struct AbsentAnswer {
  bool held = false;
  String name;
};
AbsentAnswer lastAbsent;

bool TakeAbsentAnswer(const String& name) {
  const bool answers = lastAbsent.held && lastAbsent.name == name;
  lastAbsent.held = false;
  return answers;
}

void KeepAbsentAnswer(const String& name) { lastAbsent = AbsentAnswer{true, name}; }

// The entry the last OpenRead opened, which a lock file's removal right after
// its Exist takes instead of a second look-up; the same one-step life as the
// answer above.
struct OpenedEntry {
  bool held = false;
  String asked;  // the name as OpenRead was given it
  Entry entry;
};
OpenedEntry lastOpened;

// What the last listing that read a whole directory kept for the look-up
// after it: the same one-step life again. The lock's check after its
// creation lists the directory that a replacement's sweep, next, lists once
// more; the sweep takes the first listing's names instead. Each name is
// looked at afresh before anything is removed, so a file gone meanwhile is
// passed over; only one left in the microseconds between is left for the
// next sweep, as one left just after a listing always is.
struct KeptListing {
  bool held = false;
  String dir;  // as DirectoryToOpen gives it
  AlsoListed listed;
};
KeptListing lastListing;

KeptListing TakeKeptListing() {
  KeptListing kept = std::move(lastListing);
  lastListing = KeptListing{};
  return kept;
}

// Answers `also` from the listing kept before this look-up, where the
// look-up listed nothing of its own and the kept one asked the same.
void AnswerFromKept(KeptListing& kept, const String& name, AlsoListed& also) {
  if (also.listed || !kept.held || kept.listed.wanted != also.wanted) return;
  if (kept.dir.view() != DirectoryToOpen(name.view())) return;
  also.names = std::move(kept.listed.names);
  also.listed = true;
}

DosCode Find(const String& name, Entry& entry, Listing answer, AlsoListed* also);

}  // namespace

void KeepListed(std::string_view dir, AlsoListed&& listed) {
  lastListing = KeptListing{true, String(dir), std::move(listed)};
  lastListing.listed.listed = true;
}

void KeepOpenedEntry(const String& asked, const Entry& entry) {
  lastOpened = OpenedEntry{true, asked, entry};
}

bool TakeOpenedEntry(const String& name, Entry& entry) {
  const bool answers = lastOpened.held && lastOpened.asked == name;
  if (answers) entry = lastOpened.entry;
  lastOpened.held = false;
  return answers;
}

DosCode LookUp(const String& name, Entry& entry, Listing answer, AlsoListed* also) {
  lastOpened.held = false;
  KeptListing kept = TakeKeptListing();
  const DosCode code = Find(name, entry, answer, also);
  if (code.ok() && also != nullptr) AnswerFromKept(kept, name, *also);
  return code;
}

namespace {

DosCode Find(const String& name, Entry& entry, Listing answer, AlsoListed* also) {
  entry = Entry{};
  entry.name = name;
  // Only an absent name was answered, so what the exclusive open finds at it
  // now is what a second lstat would have found.
  if (TakeAbsentAnswer(name) && answer == Listing::JustGivenWillDo) return kOk;
  const CName exact(name);
  if (sys::Lstat(exact.text, &entry.st) == 0) {
    entry.found = true;
    return kOk;
  }
  if (errno != ENOENT) return DosErrorFromErrno(errno, Doing::Search, exact.text);

  const std::size_t start = LastComponentStart(name.view());
  const std::string_view last = name.view().substr(start);
  if (last.empty() || !HasLetters(last)) return kOk;  // no other case to find

  const CName dir(DirectoryToOpen(name.view()));
  sys::DirListing listing(dir.text);
  if (!listing.IsOpen()) {
    // A missing directory is the caller's ENOENT (2 or 3); an unreadable one
    // leaves only the exact name.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return kOk;
    return DosErrorFromErrno(errno, Doing::Search, dir.text);
  }
  entry.directoryOpened = true;
  // The smallest match in byte order, so the answer does not depend on the
  // order in which the file system lists its entries.
  char best[256] = {};
  bool any = false;
  DosCode failure;
  for (;;) {
    errno = 0;
    const dirent* e = listing.Next();
    if (e == nullptr) {
      if (errno != 0) failure = DosErrorFromErrno(errno, Doing::Search, dir.text);
      break;
    }
    if (also != nullptr && also->wanted(e->d_name)) also->names.emplace_back(e->d_name);
    if (!EqualIgnoringCase(e->d_name, last)) continue;
    if (!any || std::strcmp(e->d_name, best) < 0) {
      std::memcpy(best, e->d_name, std::strlen(e->d_name) + 1);  // d_name has at most 255
      any = true;
    }
  }
  if (failure.failed()) return failure;
  if (also != nullptr) also->listed = true;
  if (!any) {
    KeepAbsentAnswer(name);
    return kOk;
  }

  String resolved(name.view().substr(0, start));
  resolved.append(best);  // same length as the last component: it fits
  const CName found(resolved);
  if (sys::Lstat(found.text, &entry.st) != 0) {
    if (errno == ENOENT) return kOk;  // gone meanwhile
    return DosErrorFromErrno(errno, Doing::Search, found.text);
  }
  entry.name = resolved;
  entry.found = true;
  return kOk;
}

}  // namespace

}  // namespace rtl::dos
