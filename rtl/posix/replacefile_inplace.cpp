// Writing an earlier file in place so that it is never found half-written:
// the new bytes go over the old ones from offset 0 (no truncation first),
// then the file is cut to their length and flushed, all with terminating
// signals held; a failure on the way puts the old bytes back.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "rtl/posix/doserror.h"
#include "rtl/posix/eintr_retry.h"
#include "rtl/exitseq.h"
#include "rtl/posix/replacefile_steps.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

// Writes all of bytes at offset; false with errno set, `done` the bytes
// that did reach the file.
bool WriteAllAt(Handle h, const unsigned char* bytes, std::size_t count, std::size_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = RetryOnEintr(
        [&] { return sys::PWrite(h, bytes + done, count - done, static_cast<off_t>(done)); });
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAllAt(Handle h, unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = RetryOnEintr(
        [&] { return sys::PRead(h, bytes + done, count - done, static_cast<off_t>(done)); });
    if (n < 0) return false;
    if (n == 0) break;  // shorter than it was a moment ago: nothing more to keep
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The earlier bytes over the first `overwritten` bytes, and the earlier
// length; best effort, as the run already ends with the first failure.
void PutBack(Handle h, const std::vector<unsigned char>& earlier, std::size_t overwritten,
             off_t earlierSize) {
  std::size_t ignored = 0;
  WriteAllAt(h, earlier.data(), std::min(overwritten, earlier.size()), ignored);
  if (static_cast<off_t>(overwritten) > earlierSize) sys::Ftruncate(h, earlierSize);
}

DosCode Overwrite(Handle h, const unsigned char* bytes, std::size_t count) {
  struct stat st {};
  if (sys::Fstat(h, &st) != 0) return DosErrorFromErrno(errno, Doing::Write);
  std::vector<unsigned char> earlier(std::min(count, static_cast<std::size_t>(st.st_size)));
  if (!ReadAllAt(h, earlier.data(), earlier.size())) return DosErrorFromErrno(errno, Doing::Read);
  std::size_t written = 0;
  if (!WriteAllAt(h, bytes, count, written)) {
    const int err = errno;
    PutBack(h, earlier, written, st.st_size);
    return DosErrorFromErrno(err, Doing::Write);
  }
  if (st.st_size > static_cast<off_t>(count) && sys::Ftruncate(h, static_cast<off_t>(count)) != 0) {
    const int err = errno;
    PutBack(h, earlier, count, st.st_size);
    return DosErrorFromErrno(err, Doing::Write);
  }
  if (RetryOnEintr([h] { return sys::Fsync(h); }) == 0) return kOk;
  return DosErrorFromErrno(errno, Doing::Write);
}

}  // namespace

DosCode OverwriteInPlace(Handle h, const unsigned char* bytes, std::size_t count) {
  DosCode code;
  {
    const TerminationHeld held;
    code = Overwrite(h, bytes, count);
  }
  const int closed = sys::Close(h);
  if (code.ok() && closed != 0 && errno != EINTR) code = DosErrorFromErrno(errno, Doing::Close);
  return code;
}

}  // namespace rtl::dos
