// Giving a new file what the earlier file under its name has: owner and
// group, extended attributes, mode.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "rtl/posix/doserror.h"
#include "rtl/posix/replacefile_steps.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

DosCode RefusalOf(int err) {
  return RefusedAsKeptByNone(err) ? kCannotKeep : DosErrorFromErrno(err, Doing::Write);
}

// What `to` is now: as last seen, or asked of the system.
bool Look(Handle to, SeenFile& seen) {
  if (!seen.known) seen.known = sys::Fstat(to, &seen.st) == 0;
  return seen.known;
}

DosCode KeepOwner(const struct stat& from, Handle to, SeenFile& seen) {
  if (!Look(to, seen)) return DosErrorFromErrno(errno, Doing::Write);
  if (seen.st.st_uid == from.st_uid && seen.st.st_gid == from.st_gid) return kKeptAll;
  // A new owner may take set-id bits away: the mode is asked again.
  seen.known = false;
  return sys::Fchown(to, from.st_uid, from.st_gid) == 0 ? kKeptAll : RefusalOf(errno);
}

using Bytes = std::vector<char>;

// The whole of a list or a value, asked for again if it grew in between.
// False with errno set when it cannot be had; `none` then tells a file
// system that keeps no attributes at all (the first question refused).
template <typename Call>
bool ReadWhole(Call call, Bytes& out, bool& none) {
  none = false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) {
      none = attempt == 0 && (errno == ENOTSUP || errno == ENOSYS);
      return false;
    }
    out.assign(static_cast<std::size_t>(size), '\0');
    if (size == 0) return true;
    const ssize_t got = call(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  errno = ERANGE;
  return false;
}

// The names of a file's extended attributes, listed by `list`; false when
// they cannot be had, with `none` set for a file system that keeps none.
template <typename List>
bool NamesOf(List list, std::vector<std::string_view>& names, Bytes& storage, bool& none) {
  names.clear();
  if (!ReadWhole(list, storage, none)) return false;
  for (std::size_t at = 0; at < storage.size();) {
    const std::string_view name(storage.data() + at);
    if (!name.empty()) names.push_back(name);
    at += name.size() + 1;
  }
  return true;
}

template <typename Get>
bool ValueOf(Get get, Bytes& value) {
  bool none = false;
  return ReadWhole(get, value, none);
}

bool Listed(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Every attribute the earlier file has, with its value, and no other: an
// ACL the new file inherited from the directory would otherwise widen it.
// `changed`: an attribute of `to` was removed or set (or tried), which may
// have rewritten its mode.
bool KeepExtendedAttributes(const char* from, Handle to, bool& changed) {
  changed = false;
  Bytes fromStorage;
  Bytes toStorage;
  std::vector<std::string_view> fromNames;
  std::vector<std::string_view> toNames;
  bool none = false;
  const auto listFrom = [from](char* buf, std::size_t size) {
    return sys::LListXattr(from, buf, size);
  };
  const auto listTo = [to](char* buf, std::size_t size) { return sys::FListXattr(to, buf, size); };
  if (!NamesOf(listFrom, fromNames, fromStorage, none)) return none;  // none to keep
  // Where the new file keeps none, it is right only if there were none.
  if (!NamesOf(listTo, toNames, toStorage, none)) return none && fromNames.empty();
  for (const std::string_view name : toNames) {
    if (Listed(fromNames, name)) continue;
    changed = true;
    if (sys::FRemoveXattr(to, name.data()) != 0 && errno != ENODATA) return false;
  }
  Bytes wanted;
  Bytes present;
  for (const std::string_view name : fromNames) {
    const char* key = name.data();
    const auto getFrom = [from, key](char* buf, std::size_t size) {
      return sys::LGetXattr(from, key, buf, size);
    };
    const auto getTo = [to, key](char* buf, std::size_t size) {
      return sys::FGetXattr(to, key, buf, size);
    };
    if (!ValueOf(getFrom, wanted)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    if (Listed(toNames, name) && ValueOf(getTo, present) && present == wanted) continue;
    changed = true;
    if (sys::FSetXattr(to, key, wanted.data(), wanted.size()) != 0) return false;
  }
  return true;
}

}  // namespace

DosCode KeepMode(Handle to, mode_t mode, SeenFile& seen) {
  if (!Look(to, seen)) return DosErrorFromErrno(errno, Doing::Write);
  if ((seen.st.st_mode & 07777) == mode) return kKeptAll;
  if (sys::Fchmod(to, mode) != 0) return RefusalOf(errno);
  seen.st.st_mode = (seen.st.st_mode & ~mode_t{07777}) | mode;
  return kKeptAll;
}

DosCode KeepAttributes(const char* from, const struct stat& st, Handle to, SeenFile& seen) {
  // The owner first: a change of owner clears set-id bits and capabilities.
  if (const DosCode kept = KeepOwner(st, to, seen); kept != kKeptAll) return kept;
  bool changed = false;
  const bool keptAll = KeepExtendedAttributes(from, to, changed);
  if (changed) seen.known = false;
  if (!keptAll) return kCannotKeep;
  // Last, as setting an ACL rewrites the group bits.
  return KeepMode(to, st.st_mode & 07777, seen);
}

}  // namespace rtl::dos
