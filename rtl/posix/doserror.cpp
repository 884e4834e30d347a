#include "rtl/posix/doserror.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "rtl/dospath.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

// ENOENT means path not found (3) when the directory the name lies in does
// not exist, and file not found (2) when only the last component is missing.
bool DirectoryOnTheWayMissing(const char* path) {
  if (path == nullptr) return false;
  const std::string_view name(path);
  const std::size_t start = LastComponentStart(name);
  if (start == 0) return false;  // the current directory
  const CName dir(start == 1 ? std::string_view("/") : name.substr(0, start - 1));
  struct stat st {};
  return sys::Stat(dir.text, &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

DosCode DosErrorFromErrno(int err, Doing doing, const char* path) {
  const bool writing = doing == Doing::Write || doing == Doing::Close || doing == Doing::Output;
  switch (err) {
    case 0: return kOk;
    case ENOENT: return DirectoryOnTheWayMissing(path) ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case EEXIST: return kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWriteError;
    case EROFS: return kDiskWriteProtected;
    case ENXIO:
    case ENODEV: return kDriveNotReady;
    case EIO: return writing || doing == Doing::Delete ? kDeviceWriteFault : kDeviceReadFault;
    default:
      // Nothing DOS knows: a failed transfer is a device fault, any other
      // refusal is access denied.
      if (doing == Doing::Read) return kDeviceReadFault;
      if (writing) return kDeviceWriteFault;
      return kAccessDenied;
  }
}

bool RefusedAsKeptByNone(int err) {
  // ENOTSUP and EOPNOTSUPP are one value on Linux.
  return err == ENOSYS || err == ENOTSUP || err == EPERM || err == EINVAL;
}

}  // namespace rtl::dos
