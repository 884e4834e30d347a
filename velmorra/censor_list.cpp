#include "velmorra/censor_list.h"

#include "rtl/progpath.h"
#include "rtl/runerror.h"
#include "rtl/textfile.h"
#include "velmorra/files.h"
#include "velmorra/library_state.h"
#include "velmorra/paths.h"

namespace velmorra {
namespace {

constexpr int kFirstFileWord = 4;
constexpr int kLastFileWord = 10;

}  // namespace

rtl::String CensorFileName() { return AddBack(DoorDir()) + "censor.dat"; }

void LoadCensorList() {
  Cuss[1] = "FUCK";
  Cuss[2] = "SHIT";
  Cuss[3] = "CUNT";
  for (int i = kFirstFileWord; i <= kLastFileWord; ++i) Cuss[i].clear();
  // A program path too long to name leaves DoorDir empty, which would mean
  // the current directory: that list is not this program's.
  if (rtl::ProgramPathTooLong()) return;
  if (Exist(CensorFileName())) ReadBadWords();
}

void ReadBadWords() {
  rtl::TextFile words;
  rtl::Assign(words, CensorFileName());
  rtl::Reset(words);
  rtl::IOCheck();
  int num = kFirstFileWord - 1;
  bool atEnd = false;
  do {
    ++num;
    rtl::Read(words, Cuss[num]);
    rtl::ReadLn(words);
    rtl::IOCheck();
    atEnd = rtl::Eof(words);
    rtl::IOCheck();
  } while (!atEnd && num != kLastFileWord);
  rtl::Close(words);
  rtl::IOCheck();
}

}  // namespace velmorra
