// The file services' tests of both systems share: a scratch directory and
// the open, create and read of one entry, each giving its DOS code.
#pragma once

#include <string>

#include "rtl/dosfile.h"
#include "tests/rtl/rtl_fixture.h"

namespace rtltest {

class DosFile : public rtltest::ScratchDir {
 public:
  // Opens for reading and closes again; the DOS code of the open.
  int OpenReadCode(const std::string& name) const {
    rtl::dos::Handle h = rtl::dos::kNoHandle;
    const int code = rtl::dos::OpenRead(Name(name), h).value;
    if (code == 0) rtl::dos::Close(h);
    EXPECT_EQ(code == 0, h != rtl::dos::kNoHandle);
    return code;
  }
  int CreateCode(const std::string& name) const {
    rtl::dos::Handle h = rtl::dos::kNoHandle;
    const int code = rtl::dos::Create(Name(name), h).value;
    if (code == 0) rtl::dos::Close(h);
    return code;
  }
  std::string ReadAll(const std::string& name) const {
    rtl::dos::Handle h = rtl::dos::kNoHandle;
    EXPECT_EQ(rtl::dos::OpenRead(Name(name), h).value, 0);
    std::string text;
    char buf[7];
    std::size_t got = 0;
    while (rtl::dos::Read(h, buf, sizeof buf, got).value == 0 && got > 0) text.append(buf, got);
    EXPECT_EQ(rtl::dos::Close(h).value, 0);
    return text;
  }
};

// One file service each, the way a fault-seam test drives it: on the file
// "f" the test planted, or on a new file "g"; the DOS code it gives.
namespace services {

inline int OpenRead(const DosFile& t) { return t.OpenReadCode("f"); }
inline int Create(const DosFile& t) { return t.CreateCode("g"); }

inline int Read(const DosFile& t) {
  rtl::dos::Handle h = rtl::dos::kNoHandle;
  if (const int c = rtl::dos::OpenRead(t.Name("f"), h).value; c != 0) return c;
  char buf[8];
  std::size_t got = 0;
  const int code = rtl::dos::Read(h, buf, sizeof buf, got).value;
  rtl::dos::Close(h);
  return code;
}

// Creates "g" and gives the code of `step` on it.
template <typename Step>
int OnNewFile(const DosFile& t, Step step) {
  rtl::dos::Handle h = rtl::dos::kNoHandle;
  if (const int c = rtl::dos::Create(t.Name("g"), h).value; c != 0) return c;
  const int code = step(h);
  rtl::dos::Close(h);
  return code;
}

inline int Write(const DosFile& t) {
  return OnNewFile(t, [](rtl::dos::Handle h) { return rtl::dos::Write(h, "abc", 3).value; });
}
inline int Commit(const DosFile& t) {
  return OnNewFile(t, [](rtl::dos::Handle h) { return rtl::dos::Commit(h).value; });
}
inline int Close(const DosFile& t) {
  rtl::dos::Handle h = rtl::dos::kNoHandle;
  if (const int c = rtl::dos::Create(t.Name("g"), h).value; c != 0) return c;
  return rtl::dos::Close(h).value;
}
inline int Delete(const DosFile& t) {
  t.Plant("g", "");
  return rtl::dos::Delete(t.Name("g")).value;
}
inline int Search(const DosFile& t) {
  rtl::dos::SearchRec rec;
  return rtl::dos::FindFirst(t.Name("*.*"), rtl::dos::kAttrAny, rec).value;
}
inline int CreateLock(const DosFile& t) {
  rtl::dos::Handle h = rtl::dos::kNoHandle;
  const int code = rtl::dos::CreateNew(t.Name("lock"), h).value;
  if (code == 0) rtl::dos::Close(h);
  return code;
}

}  // namespace services

}  // namespace rtltest
