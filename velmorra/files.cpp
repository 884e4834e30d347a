#include "velmorra/files.h"

#include "rtl/dosfile.h"
#include "rtl/runerror.h"

namespace velmorra {

bool Exist(rtl::String Filename) {
  rtl::dos::SearchRec found;
  return rtl::dos::FindFirst(Filename, rtl::dos::kAttrAny, found).ok();
}

std::int8_t DeleteFile(rtl::String Filename) {
  if (!Exist(Filename)) return kNoSuchFile;
  // The delete runs without the I/O check: its error is collected here, which
  // clears it, so the caller's next file operation does not fail for it.
  rtl::SetInOutRes(rtl::dos::Delete(Filename));
  return rtl::IOResult() == 0 ? kDeleted : kDeleteFailed;
}

}  // namespace velmorra
