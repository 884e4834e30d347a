#include "converter/config_files.h"

#include <cstdint>
#include <source_location>

#include "converter/program_state.h"
#include "lock/lordlock.h"
#include "rtl/runerror.h"
#include "rtl/textfile.h"

namespace korvconv {
namespace {

// Each line is one statement with its own I/O check, so a failure shows the
// place of the line's own call.
using Where = std::source_location;

template <std::size_t N>
void ReadTextLine(rtl::TextFile& f, rtl::BString<N>& field, Where where = Where::current()) {
  rtl::Read(f, field);
  rtl::ReadLn(f);
  rtl::IOCheck(where);
}

std::int32_t ReadNumberLine(rtl::TextFile& f, Where where = Where::current()) {
  const std::int32_t value = rtl::ReadLongint(f);
  rtl::ReadLn(f);
  rtl::IOCheck(where);
  return value;
}

// A byte field keeps the low 8 bits of the number read, with no range check.
std::uint8_t ReadByteLine(rtl::TextFile& f, Where where = Where::current()) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(ReadNumberLine(f, where)) & 0xFFu);
}

void WriteTextLine(rtl::TextFile& f, const rtl::String& text, Where where = Where::current()) {
  rtl::Write(f, text);
  rtl::WriteLn(f);
  rtl::IOCheck(where);
}

void WriteNumberLine(rtl::TextFile& f, std::int32_t value, Where where = Where::current()) {
  rtl::WriteLongint(f, value);
  rtl::WriteLn(f);
  rtl::IOCheck(where);
}

}  // namespace

void OLD_READ_CONFIG() {
  rtl::TextFile& f = OldCFG_File;
  rtl::Assign(f, OldCFG_FN);
  lordlock::LockFile(OldCFG_FN);
  rtl::Reset(f);
  rtl::IOCheck();
  ReadTextLine(f, TOldCFG.BBS_Name);
  ReadTextLine(f, TOldCFG.LordPath);
  ReadTextLine(f, TOldCFG.OwnerName);
  ReadTextLine(f, TOldCFG.RealName);
  TOldCFG.OwnerNum = ReadByteLine(f);
  TOldCFG.TimesRobbed = ReadByteLine(f);
  TOldCFG.PGold = ReadNumberLine(f);
  TOldCFG.Gold = ReadNumberLine(f);
  TOldCFG.Gems = ReadNumberLine(f);
  TOldCFG.PGems = ReadNumberLine(f);
  TOldCFG.OwnerLevel = ReadByteLine(f);
  ReadTextLine(f, TOldCFG.IGMPath);
  lordlock::UnLockFile(OldCFG_FN);
  rtl::Close(f);
  rtl::IOCheck();
}

void WRITE_CONFIG_FILE() {
  rtl::TextFile& f = NewCFG_File;
  rtl::Assign(f, NewCFG_FN);
  lordlock::LockFile(NewCFG_FN);
  rtl::RewriteReplacing(f, lordlock::LockStillHeld);
  rtl::IOCheck();
  WriteTextLine(f, TNewCFG.LordPath);
  WriteTextLine(f, TNewCFG.IGMPath);
  WriteTextLine(f, TNewCFG.Sysop_Handle);
  WriteTextLine(f, TNewCFG.BBS_Name);
  WriteTextLine(f, TNewCFG.OwnerName);
  WriteTextLine(f, TNewCFG.RealName);
  WriteNumberLine(f, TNewCFG.OwnerNum);
  WriteNumberLine(f, TNewCFG.OwnerLevel);
  WriteNumberLine(f, TNewCFG.TimesRobbed);
  WriteNumberLine(f, TNewCFG.Gold);
  WriteNumberLine(f, TNewCFG.PGold);
  WriteNumberLine(f, TNewCFG.Gems);
  WriteNumberLine(f, TNewCFG.PGems);
  // Closed before the lock goes, so no other program sees the lock free
  // while the new file is not yet complete on disk.
  rtl::Close(f);
  rtl::IOCheck();
  lordlock::UnLockFile(NewCFG_FN);
}

}  // namespace korvconv
