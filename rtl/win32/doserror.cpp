#include "rtl/win32/doserror.h"

namespace rtl::win32 {

dos::DosCode DosErrorFromWin32(DWORD err, dos::Doing doing) {
  const bool writing = doing == dos::Doing::Write || doing == dos::Doing::Close ||
                       doing == dos::Doing::Output;
  // A standard handle not open for writing (NUL opened for reading, where
  // the run was started without one) refuses the write as access: it is a
  // closed handle, as a closed standard output is on the POSIX side.
  if (doing == dos::Doing::Output && err == ERROR_ACCESS_DENIED) return dos::kInvalidHandle;
  switch (err) {
    case ERROR_SUCCESS: return dos::kOk;
    case ERROR_FILE_NOT_FOUND: return dos::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return dos::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return dos::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE: return dos::kAccessDenied;
    case ERROR_INVALID_HANDLE: return dos::kInvalidHandle;
    case ERROR_NO_MORE_FILES: return dos::kNoMoreFiles;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return dos::kFileExists;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return dos::kDiskWriteError;
    case ERROR_WRITE_PROTECT: return dos::kDiskWriteProtected;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_UNRECOGNIZED_VOLUME: return dos::kDriveNotReady;
    case ERROR_WRITE_FAULT: return dos::kDeviceWriteFault;
    case ERROR_READ_FAULT: return dos::kDeviceReadFault;
    case ERROR_GEN_FAILURE:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
      // Other is a file taking another's name, which writes the directory.
      return writing || doing == dos::Doing::Delete || doing == dos::Doing::Other
                 ? dos::kDeviceWriteFault
                 : dos::kDeviceReadFault;
    default:
      // Nothing DOS knows: a failed transfer is a device fault, any other
      // refusal is access denied.
      if (doing == dos::Doing::Read) return dos::kDeviceReadFault;
      if (writing) return dos::kDeviceWriteFault;
      return dos::kAccessDenied;
  }
}

dos::DosCode LastDosError(dos::Doing doing) { return DosErrorFromWin32(::GetLastError(), doing); }

}  // namespace rtl::win32
