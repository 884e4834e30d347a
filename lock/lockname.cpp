/*
 * Turns a data file's name into its lock's name in a by-value copy, testing for empty before
 * back() needs a character.
 */
#include "lock/lockname.h"

#include "rtl/dosfile.h"
#include "rtl/runerror.h"

namespace lordlock {

rtl::String LockName(rtl::String FileName) {
  if (FileName.empty() || FileName.back() == 'X' || FileName.back() == 'x') {
    rtl::RaiseRunError(rtl::dos::kFileNotAssigned);
  }
  FileName[FileName.length() - 1] = 'X';
  return FileName;
}

}  // namespace lordlock
