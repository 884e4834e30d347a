// Writing an earlier file in place so that it is never found half-written,
// all with terminating signals held; a run killed outright (SIGKILL) leaves
// a file that reads as the old one or the new one at every moment, since
// the readers of a configuration file stop at its first Ctrl-Z:
//   1. the new bytes go over the old ones from offset 0 in one write (no
//      truncation first), followed by one Ctrl-Z where the old file was
//      longer, so the old tail behind it is never read;
//   2. a longer old file is cut to the new length;
//   3. the file is flushed.
// A failure at any step puts the old bytes back the same way and flushes
// them, so a run that reports a failure leaves the earlier file.
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "rtl/ctrlbreak.h"
#include "rtl/posix/doserror.h"
#include "rtl/exitseq.h"
#include "rtl/posix/eintr_retry.h"
#include "rtl/posix/replacefile_steps.h"
#include "rtl/posix/sys.h"

namespace rtl::dos {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

// Writes all of bytes at offset 0; false with errno set.
bool WriteAllAt(Handle h, const unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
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

// The whole earlier file; false with errno set.
bool ReadWhole(Handle h, std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = RetryOnEintr([&] {
      return sys::PRead(h, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    });
    if (n < 0) return false;
    if (n == 0) break;  // shorter than it was a moment ago: nothing more to keep
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return true;
}

// Makes a file of `length` bytes hold `bytes` and nothing after them, so
// that it reads as what it held or as `bytes` at every moment: one write of
// the bytes and, where the file is longer, a Ctrl-Z; then the cut. (One
// write of a configuration's few hundred bytes at offset 0 stays within a
// page, which a kill does not split.) False with errno set.
bool Rewrite(Handle h, const std::vector<unsigned char>& bytes, off_t length) {
  const auto size = static_cast<off_t>(bytes.size());
  std::vector<unsigned char> out(bytes);
  if (length > size) out.push_back(kCtrlZ);
  if (!WriteAllAt(h, out.data(), out.size())) return false;
  return length <= size || sys::Ftruncate(h, size) == 0;
}

bool Flush(Handle h) { return RetryOnEintr([h] { return sys::Fsync(h); }) == 0; }

// The earlier bytes again, over whatever the failed steps left (at most
// `length` bytes), and flushed. Best effort: the run already ends with the
// first failure. If even this fails, the file holds the new bytes where
// their write stands (read as the new file), or reads as the earlier file
// with its way to the disk in doubt.
void PutBack(Handle h, const std::vector<unsigned char>& earlier, off_t length) {
  if (Rewrite(h, earlier, length)) Flush(h);
}

DosCode Overwrite(Handle h, const std::vector<unsigned char>& bytes) {
  struct stat st {};
  if (sys::Fstat(h, &st) != 0) return DosErrorFromErrno(errno, Doing::Write);
  std::vector<unsigned char> earlier(static_cast<std::size_t>(st.st_size));
  if (!ReadWhole(h, earlier)) return DosErrorFromErrno(errno, Doing::Read);
  const auto earlierSize = static_cast<off_t>(earlier.size());
  // What the file may hold after a failed step: the longer of the two, and
  // the Ctrl-Z behind the new bytes.
  const off_t reached = std::max(earlierSize, static_cast<off_t>(bytes.size()) + 1);
  if (!Rewrite(h, bytes, earlierSize) || !Flush(h)) {
    const int err = errno;
    PutBack(h, earlier, reached);
    return DosErrorFromErrno(err, Doing::Write);
  }
  return kOk;
}

}  // namespace

void HoldAgainstOtherWriters(Handle h) {
  RetryOnEintr([h] { return sys::Flock(h, LOCK_EX); }, CheckBreakInFileOp);
}

DosCode OverwriteInPlace(Handle h, const unsigned char* bytes, std::size_t count) {
  DosCode code;
  {
    const TerminationHeld held;
    code = Overwrite(h, std::vector<unsigned char>(bytes, bytes + count));
  }
  const int closed = sys::Close(h);
  if (code.ok() && closed != 0 && errno != EINTR) code = DosErrorFromErrno(errno, Doing::Close);
  return code;
}

}  // namespace rtl::dos
