// Directory names: the running program's directory, and a directory name
// made ready to have a file name joined to it.
#pragma once

#include "rtl/bstring.h"
#include "velmorra/charset.h"

namespace velmorra {

using PathStr = rtl::BString<79>;  // a full path
using DirStr = rtl::BString<67>;   // the directory part of a path

// The characters after which a file name can follow directly: code 0 (so an
// empty directory stays empty), the slash, the colon and the backslash.
inline constexpr CharSet DosDelimSet = MakeCharSet({0, '/', ':', '\\'});

// DirName ending in a path delimiter: a backslash is added unless its last
// character is in DosDelimSet or the text is full.
rtl::String AddBack(rtl::String DirName);

// TempStr1 without one trailing backslash.
rtl::String NoBack(rtl::String TempStr1);

// The running program's directory: its path up to the last '/', '\' or ':',
// a trailing '/' kept and a trailing backslash dropped. Empty when the system
// gives no path.
PathStr DoorDir();

}  // namespace velmorra
