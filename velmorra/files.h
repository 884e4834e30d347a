// Existence and deletion of files by name, answering through their results
// only: neither leaves an I/O error pending.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"

namespace velmorra {

// True when a directory entry of that name, or matching that pattern (? and
// *), exists: files of every attribute and directories count. Nothing is
// opened (LordLock's Exist, by contrast, opens the file for reading).
bool Exist(rtl::String Filename);

// Results of DeleteFile.
inline constexpr std::int8_t kNoSuchFile = -1;   // nothing of that name; no delete tried
inline constexpr std::int8_t kDeleted = 0;
inline constexpr std::int8_t kDeleteFailed = 1;  // a read-only file or a directory, say

std::int8_t DeleteFile(rtl::String Filename);

}  // namespace velmorra
