#include "velmorra/paths.h"

#include <string_view>

#include "rtl/progpath.h"

namespace velmorra {

rtl::String AddBack(rtl::String DirName) {
  const unsigned char last = DirName.empty() ? 0 : DirName.back();
  if (!DosDelimSet.contains(last)) DirName.push_back('\\');  // a full text stays as it is
  return DirName;
}

rtl::String NoBack(rtl::String TempStr1) {
  if (!TempStr1.empty() && TempStr1.back() == '\\') TempStr1.truncate(TempStr1.length() - 1);
  return TempStr1;
}

PathStr DoorDir() {
  const rtl::String path = rtl::ProgramPath();
  const std::size_t split = path.view().find_last_of("/\\:");
  if (split == std::string_view::npos) return {};
  const std::string_view whole = path.view().substr(0, split + 1);
  DirStr dir(whole);
  // A cut that ends at a '/' names an ancestor of the program's directory,
  // whose files are not ours; without the '/' the cut names no directory.
  if (whole.size() > dir.length() && dir.back() == '/') dir.truncate(dir.length() - 1);
  return PathStr(NoBack(dir));
}

}  // namespace velmorra
