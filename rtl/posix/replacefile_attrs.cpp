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

DosCode KeepOwner(const struct stat& from, Handle to) {
  struct stat now {};
  if (sys::Fstat(to, &now) != 0) return DosErrorFromErrno(errno, Doing::Write);
  if (now.st_uid == from.st_uid && now.st_gid == from.st_gid) return kKeptAll;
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
bool KeepExtendedAttributes(const char* from, Handle to) {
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
    if (sys::FSetXattr(to, key, wanted.data(), wanted.size()) != 0) return false;
  }
  return true;
}

}  // namespace

DosCode KeepMode(Handle to, mode_t mode) {
  struct stat now {};
  if (sys::Fstat(to, &now) != 0) return DosErrorFromErrno(errno, Doing::Write);
  if ((now.st_mode & 07777) == mode) return kKeptAll;
  return sys::Fchmod(to, mode) == 0 ? kKeptAll : RefusalOf(errno);
}

DosCode KeepAttributes(const char* from, const struct stat& st, Handle to) {
  // The owner first: a change of owner clears set-id bits and capabilities.
  if (const DosCode kept = KeepOwner(st, to); kept != kKeptAll) return kept;
  if (!KeepExtendedAttributes(from, to)) return kCannotKeep;
  // Last, as setting an ACL rewrites the group bits.
  return KeepMode(to, st.st_mode & 07777);
}

}  // namespace rtl::dos
