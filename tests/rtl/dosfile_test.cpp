#include "rtl/dosfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <csignal>
#include <chrono>
#include <concepts>
#include <string>
#include <type_traits>

#include "rtl/dospattern.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/sys.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

using rtl::String;
namespace dos = rtl::dos;
namespace sys = rtl::sys;

// A DOS code and an errno value never pass for one another without a visible
// step: no conversion either way, no comparison of the two.
static_assert(!std::is_convertible_v<int, dos::DosCode>);
static_assert(!std::is_convertible_v<dos::DosCode, int>);
static_assert(!std::equality_comparable_with<dos::DosCode, int>);

class DosFile : public rtltest::ScratchDir {
 public:
  // Opens for reading and closes again; the DOS code of the open.
  int OpenReadCode(const std::string& name) const {
    dos::Handle h = dos::kNoHandle;
    const int code = dos::OpenRead(Name(name), h).value;
    if (code == 0) dos::Close(h);
    EXPECT_EQ(code == 0, h != dos::kNoHandle);
    return code;
  }
  int CreateCode(const std::string& name) const {
    dos::Handle h = dos::kNoHandle;
    const int code = dos::Create(Name(name), h).value;
    if (code == 0) dos::Close(h);
    return code;
  }
  std::string ReadAll(const std::string& name) const {
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::OpenRead(Name(name), h).value, 0);
    std::string text;
    char buf[7];
    std::size_t got = 0;
    while (dos::Read(h, buf, sizeof buf, got).value == 0 && got > 0) text.append(buf, got);
    EXPECT_EQ(dos::Close(h).value, 0);
    return text;
  }
};

// ---- errno to DOS code ----

TEST(DosErrorFromErrno, EachErrnoMapsToItsDosCodeByWhatTheCallWasDoing) {
  struct Row {
    int err;
    dos::Doing doing;
    int code;
  };
  const Row rows[] = {
      {ENOENT, dos::Doing::Open, 2},       {ENOTDIR, dos::Doing::Open, 3},
      {ENAMETOOLONG, dos::Doing::Open, 3}, {ELOOP, dos::Doing::Open, 3},
      {EMFILE, dos::Doing::Open, 4},       {ENFILE, dos::Doing::Open, 4},
      {EACCES, dos::Doing::Open, 5},       {EPERM, dos::Doing::Delete, 5},
      {EISDIR, dos::Doing::Write, 5},      {EBADF, dos::Doing::Read, 6},
      {EEXIST, dos::Doing::Write, 80},     {ENOSPC, dos::Doing::Write, 101},
      {EDQUOT, dos::Doing::Close, 101},    {EFBIG, dos::Doing::Write, 101},
      {EROFS, dos::Doing::Write, 150},     {ENXIO, dos::Doing::Open, 152},
      {ENODEV, dos::Doing::Open, 152},     {EIO, dos::Doing::Write, 160},
      {EIO, dos::Doing::Close, 160},       {EIO, dos::Doing::Read, 161},
      {EIO, dos::Doing::Open, 161},        {EINVAL, dos::Doing::Read, 161},
      {EINVAL, dos::Doing::Write, 160},    {EINVAL, dos::Doing::Open, 5},
      // The console's and the standard output's bytes fail as writes do.
      {EPIPE, dos::Doing::Output, 160},    {EIO, dos::Doing::Output, 160},
      {EBADF, dos::Doing::Output, 6},      {ENOSPC, dos::Doing::Output, 101},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos::DosErrorFromErrno(row.err, row.doing).value, row.code) << "errno " << row.err;
  }
}

TEST_F(DosFile, EnoentIsPathNotFoundWhenTheDirectoryIsMissing) {
  EXPECT_EQ(dos::DosErrorFromErrno(ENOENT, dos::Doing::Open, Path("gone").c_str()).value, 2);
  EXPECT_EQ(dos::DosErrorFromErrno(ENOENT, dos::Doing::Open, Path("nodir/gone").c_str()).value, 3);
  EXPECT_EQ(dos::DosErrorFromErrno(ENOENT, dos::Doing::Open, "gone-here").value, 2);
}

// ---- opening for reading ----

TEST_F(DosFile, OpenReadCodes) {
  Plant("file", "x");
  mkdir(Path("sub").c_str(), 0755);
  EXPECT_EQ(OpenReadCode("file"), 0);
  EXPECT_EQ(OpenReadCode("missing"), dos::kFileNotFound.value);
  EXPECT_EQ(OpenReadCode("nodir/missing"), dos::kPathNotFound.value);
  EXPECT_EQ(OpenReadCode("file/below"), dos::kPathNotFound.value);  // ENOTDIR
  EXPECT_EQ(OpenReadCode("sub"), dos::kAccessDenied.value);         // a directory, as on DOS
}

TEST_F(DosFile, OpenReadOfAFifoOrADeviceGivesFiveAndDoesNotHang) {
  ASSERT_EQ(mkfifo(Path("KORVELLA.CFG").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", Path("null").c_str()), 0);
  EXPECT_EQ(OpenReadCode("KORVELLA.CFG"), dos::kAccessDenied.value);
  EXPECT_EQ(OpenReadCode("korvella.cfg"), dos::kAccessDenied.value);
  EXPECT_EQ(OpenReadCode("zero"), dos::kAccessDenied.value);
  EXPECT_EQ(OpenReadCode("null"), dos::kAccessDenied.value);
}

TEST_F(DosFile, ReadOnlyFileIsStillReadable) {
  Plant("ro", "abc");
  MakeReadOnly("ro");
  EXPECT_EQ(ReadAll("ro"), "abc");
}

TEST_F(DosFile, ReadGivesEverythingThenZero) {
  Plant("f", "hello, world");
  EXPECT_EQ(ReadAll("f"), "hello, world");
}

// ---- names: case-insensitive last component, exact match first ----

TEST_F(DosFile, AnExistingEntryIsFoundWhateverTheCaseOfItsLastComponent) {
  Plant("korvella.cfg", "lower");
  EXPECT_EQ(dos::ResolveName(Name("KORVELLA.CFG")).view(), Path("korvella.cfg"));
  EXPECT_EQ(dos::ResolveName(Name("Korvella.Cfg")).view(), Path("korvella.cfg"));
  EXPECT_EQ(ReadAll("KORVELLA.CFG"), "lower");
  // Nothing matches: the name itself.
  EXPECT_EQ(dos::ResolveName(Name("OTHER.CFG")).view(), Path("OTHER.CFG"));
  EXPECT_EQ(dos::ResolveName(String("relative-none")).view(), "relative-none");
}

TEST_F(DosFile, ExactMatchFirstThenTheFirstInByteOrder) {
  Plant("korvella.cfg", "lower");
  Plant("KORVELLA.CFG", "upper");
  Plant("Korvella.cfg", "mixed");
  EXPECT_EQ(ReadAll("korvella.cfg"), "lower");
  EXPECT_EQ(ReadAll("KORVELLA.CFG"), "upper");
  EXPECT_EQ(ReadAll("Korvella.cfg"), "mixed");
  EXPECT_EQ(ReadAll("KORVELLA.cfg"), "upper");  // "KORVELLA.CFG" sorts first
}

TEST_F(DosFile, OnlyTheLastComponentIgnoresCase) {
  mkdir(Path("dir").c_str(), 0755);
  Plant("dir/f", "x");
  EXPECT_EQ(OpenReadCode("dir/F"), 0);
  EXPECT_EQ(OpenReadCode("DIR/f"), dos::kPathNotFound.value);
}

TEST_F(DosFile, NamesGoToTheSystemWhole) {
  // A directory path far past the 79 characters of DOS.
  std::string sub = std::string(60, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(Path(sub));
  const std::string file = sub + "/KORVELLA.CFG";
  ASSERT_GT(Path(file).size(), 130u);
  Plant(file, "deep");
  EXPECT_EQ(ReadAll(file), "deep");
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(Name(file), dos::kAttrAny, rec).value, 0);
  // The lock file's name differs only in its last character, far past 79.
  Plant(sub + "/KORVELLA.CFX", "");
  EXPECT_EQ(dos::Delete(Name(sub + "/KORVELLA.CFX")).value, 0);
  EXPECT_TRUE(Present(file));
  EXPECT_FALSE(Present(sub + "/KORVELLA.CFX"));
}

// ---- creating ----

TEST_F(DosFile, CreateMakesTheNameAsGivenAndTruncatesAnExistingEntryWhateverItsCase) {
  EXPECT_EQ(CreateCode("New.Dat"), 0);
  EXPECT_TRUE(Present("New.Dat"));
  Plant("korvella.dat", "old contents");
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("KORVELLA.DAT"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "new", 3).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  EXPECT_FALSE(Present("KORVELLA.DAT"));
  EXPECT_EQ(Contents("korvella.dat"), "new");
}

TEST_F(DosFile, CreateOverReadOnlyOrDirectoryOrFifoGivesFiveEvenAsRoot) {
  Plant("ro", "keep");
  MakeReadOnly("ro");
  mkdir(Path("sub").c_str(), 0755);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(CreateCode("ro"), dos::kAccessDenied.value);
  EXPECT_EQ(CreateCode("RO"), dos::kAccessDenied.value);
  EXPECT_EQ(Contents("ro"), "keep");
  EXPECT_EQ(CreateCode("sub"), dos::kAccessDenied.value);
  EXPECT_EQ(CreateCode("fifo"), dos::kAccessDenied.value);
  EXPECT_EQ(CreateCode("nodir/x"), dos::kPathNotFound.value);
}

TEST_F(DosFile, CreateNewIsExclusive) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::CreateNew(Name("KORVELLA.CFX"), h).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  EXPECT_EQ(dos::CreateNew(Name("KORVELLA.CFX"), h), dos::kFileExists);
  EXPECT_EQ(dos::CreateNew(Name("korvella.cfx"), h), dos::kFileExists);  // DOS names
  EXPECT_EQ(h, dos::kNoHandle);
  // Never through a symbolic link, not even a dangling one.
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
  EXPECT_EQ(dos::CreateNew(Name("link"), h), dos::kFileExists);
  EXPECT_FALSE(Present("target"));
  EXPECT_EQ(dos::CreateNew(Name("nodir/x"), h), dos::kPathNotFound);
}

TEST_F(DosFile, AFullDiskGives101) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(String("/dev/full"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "x", 1), dos::kDiskWriteError);
  EXPECT_EQ(dos::Close(h).value, 0);
}

TEST_F(DosFile, CommitOfAFileAndOfADevice) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("f"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "abc", 3).value, 0);
  EXPECT_EQ(dos::Commit(h).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  ASSERT_EQ(dos::Create(String("/dev/null"), h).value, 0);
  EXPECT_EQ(dos::Commit(h).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
}

// ---- deleting ----

TEST_F(DosFile, DeleteCodes) {
  Plant("plain", "");
  Plant("ro", "");
  MakeReadOnly("ro");
  mkdir(Path("sub").c_str(), 0755);
  Plant("Mixed.Case", "");
  ASSERT_EQ(symlink(Path("ro").c_str(), Path("link").c_str()), 0);

  EXPECT_EQ(dos::Delete(Name("plain")).value, 0);
  EXPECT_FALSE(Present("plain"));
  EXPECT_EQ(dos::Delete(Name("plain")), dos::kFileNotFound);
  EXPECT_EQ(dos::Delete(Name("nodir/plain")), dos::kPathNotFound);
  EXPECT_EQ(dos::Delete(Name("ro")), dos::kAccessDenied);
  EXPECT_TRUE(Present("ro"));
  EXPECT_EQ(dos::Delete(Name("sub")), dos::kAccessDenied);
  EXPECT_TRUE(Present("sub"));
  EXPECT_EQ(dos::Delete(Name("MIXED.CASE")).value, 0);
  EXPECT_FALSE(Present("Mixed.Case"));
  EXPECT_EQ(dos::Delete(Name("link")).value, 0);  // the link goes, its read-only target stays
  EXPECT_FALSE(Present("link"));
  EXPECT_TRUE(Present("ro"));
}

// ---- the directory search ----

TEST(DosPattern, MatchesByDosRules) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Row rows[] = {
      {"KORVELLA.CFG", "korvella.cfg", true},
      {"*.CFG", "KORVELLA.CFG", true},
      {"*.cfg", "KORVELLA.CFG", true},
      {"*.CFG", "KORVELLA.DAT", false},
      {"*.*", "KORVELLA.CFG", true},
      {"*.*", "Makefile", true},
      {"*.*", ".hidden", true},
      {"*", "Makefile", true},
      {"*", "KORVELLA.CFG", false},  // no dot: the extension must be empty
      {"KORV*", "KORVELLA", true},
      {"KORV*", "KORVELLA.CFG", false},
      {"KORV*.*", "KORVELLA.CFG", true},
      {"K*A.CFG", "KXXXXXXB.CFG", true},  // '*' takes the rest of its part
      {"KORVELLA.CF?", "KORVELLA.CFX", true},
      {"KORVELLA.CF?", "KORVELLA.CF", true},  // '?' matches the end of a part
      {"KORVELLA.CF?", "KORVELLA.CFXY", false},
      {"????????.???", "KORV.C", true},
      {"?", "", true},
      {"??", "abc", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*.tar.*", "x.tar.gz", true},  // the extension follows the last dot
      {"*.gz", "x.tar.gz", true},
      {"*.", "noext", true},
      {"*.", "has.ext", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos::MatchesDosPattern(row.pattern, row.name), row.match)
        << row.pattern << " vs " << row.name;
  }
}

TEST_F(DosFile, FindFirstWithWildcardsAndAttributes) {
  Plant("korvella.cfg", "");
  Plant("censor.dat", "");
  Plant(".hidden.cfg", "");
  Plant("ro.txt", "");
  MakeReadOnly("ro.txt");
  mkdir(Path("SubDir").c_str(), 0755);

  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(Name("KORVELLA.CFG"), dos::kAttrAny, rec).value, 0);
  EXPECT_EQ(rec.name.view(), "korvella.cfg");
  EXPECT_EQ(rec.attr, 0);

  EXPECT_EQ(dos::FindFirst(Name("*.CFG"), 0, rec).value, 0);
  EXPECT_EQ(rec.name.view(), "korvella.cfg");  // the hidden one needs its bit
  EXPECT_EQ(dos::FindFirst(Name("*.CFG"), dos::kAttrAny, rec).value, 0);
  EXPECT_EQ(rec.name.view(), ".hidden.cfg");  // first in byte order
  EXPECT_EQ(rec.attr, dos::kAttrHidden);

  EXPECT_EQ(dos::FindFirst(Name("RO.*"), 0, rec).value, 0);  // read-only never excludes
  EXPECT_EQ(rec.attr, dos::kAttrReadOnly);

  EXPECT_EQ(dos::FindFirst(Name("SUBDIR"), 0, rec), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFirst(Name("SUBDIR"), dos::kAttrAny, rec).value, 0);
  EXPECT_EQ(rec.name.view(), "SubDir");
  EXPECT_EQ(rec.attr, dos::kAttrDirectory);
  EXPECT_EQ(dos::FindFirst(Name("sub*"), dos::kAttrDirectory, rec).value, 0);
  EXPECT_EQ(dos::FindFirst(Name("sub*"), 0, rec), dos::kNoMoreFiles);

  EXPECT_EQ(dos::FindFirst(Name("*.XYZ"), dos::kAttrAny, rec), dos::kNoMoreFiles);
  EXPECT_EQ(rec.name.view(), "");
  EXPECT_EQ(dos::FindFirst(Name("missing.cfg"), dos::kAttrAny, rec), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFirst(Name("nodir/*.*"), dos::kAttrAny, rec), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst(Name("nodir/x.cfg"), dos::kAttrAny, rec), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst(Name("korvella.cfg/x"), dos::kAttrAny, rec), dos::kPathNotFound);
}

TEST_F(DosFile, FindFirstDoesNotCountDotEntries) {
  mkdir(Path("empty").c_str(), 0755);
  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(Name("empty/*.*"), dos::kAttrAny, rec), dos::kNoMoreFiles);
}

TEST_F(DosFile, FindFirstInTheCurrentDirectory) {
  Plant("here.cfg", "");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  dos::SearchRec rec;
  const int wild = dos::FindFirst(String("*.CFG"), dos::kAttrAny, rec).value;
  const int plain = dos::FindFirst(String("HERE.CFG"), dos::kAttrAny, rec).value;
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(wild, 0);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(rec.name.view(), "here.cfg");
}

// ---- the fault seam and Ctrl-C ----

TEST_F(DosFile, InjectedFaultsFireAndMapToTheirDosCodes) {
  Plant("f", "data");
  struct Row {
    sys::Op op;
    int err;
    int code;
    int (*run)(const DosFile&);
  };
  auto openRead = [](const DosFile& t) { return t.OpenReadCode("f"); };
  auto create = [](const DosFile& t) { return t.CreateCode("g"); };
  auto read = [](const DosFile& t) {
    dos::Handle h = dos::kNoHandle;
    if (const int c = dos::OpenRead(t.Name("f"), h).value; c != 0) return c;
    char buf[8];
    std::size_t got = 0;
    const int code = dos::Read(h, buf, sizeof buf, got).value;
    dos::Close(h);
    return code;
  };
  auto write = [](const DosFile& t) {
    dos::Handle h = dos::kNoHandle;
    if (const int c = dos::Create(t.Name("g"), h).value; c != 0) return c;
    const int code = dos::Write(h, "abc", 3).value;
    dos::Close(h);
    return code;
  };
  auto commit = [](const DosFile& t) {
    dos::Handle h = dos::kNoHandle;
    if (const int c = dos::Create(t.Name("g"), h).value; c != 0) return c;
    const int code = dos::Commit(h).value;
    dos::Close(h);
    return code;
  };
  auto close = [](const DosFile& t) {
    dos::Handle h = dos::kNoHandle;
    if (const int c = dos::Create(t.Name("g"), h).value; c != 0) return c;
    return dos::Close(h).value;
  };
  auto remove = [](const DosFile& t) {
    t.Plant("g", "");
    return dos::Delete(t.Name("g")).value;
  };
  auto search = [](const DosFile& t) {
    dos::SearchRec rec;
    return dos::FindFirst(t.Name("*.*"), dos::kAttrAny, rec).value;
  };
  auto lock = [](const DosFile& t) {
    dos::Handle h = dos::kNoHandle;
    const int code = dos::CreateNew(t.Name("lock"), h).value;
    if (code == 0) dos::Close(h);
    return code;
  };
  const Row rows[] = {
      {sys::Op::Open, EMFILE, 4, openRead},     {sys::Op::Open, EACCES, 5, openRead},
      {sys::Op::Open, ENXIO, 152, openRead},    {sys::Op::Open, ENAMETOOLONG, 3, openRead},
      {sys::Op::Open, EROFS, 150, create},      {sys::Op::Open, ENOSPC, 101, create},
      {sys::Op::Read, EIO, 161, read},          {sys::Op::Write, EIO, 160, write},
      {sys::Op::Write, ENOSPC, 101, write},     {sys::Op::Write, EDQUOT, 101, write},
      {sys::Op::Fsync, EIO, 160, commit},       {sys::Op::Close, EIO, 160, close},
      {sys::Op::Unlink, EPERM, 5, remove},      {sys::Op::Unlink, EROFS, 150, remove},
      {sys::Op::Search, EIO, 161, search},      {sys::Op::LockCreate, EACCES, 5, lock},
  };
  for (const Row& row : rows) {
    sys::ClearFaults();
    sys::InjectFault(row.op, 1, row.err);
    EXPECT_EQ(row.run(*this), row.code) << sys::OpName(row.op) << " errno " << row.err;
    EXPECT_TRUE(sys::FaultFired()) << sys::OpName(row.op);
  }
}

TEST_F(DosFile, ASignalDuringAWriteIsRetried) {
  sys::InjectFault(sys::Op::Write, 1, EINTR);
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("g"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "abc", 3).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  EXPECT_TRUE(sys::FaultFired());
  EXPECT_EQ(Contents("g"), "abc");
}

TEST_F(DosFile, CtrlCNoticedDuringAFileOperationEndsTheRunWith255) {
  Plant("f", "x");
  rtl::BreakPending = 1;
  try {
    OpenReadCode("f");
    ADD_FAILURE() << "no exit";
  } catch (const rtl::ProgramExit& e) {
    EXPECT_EQ(e.code(), rtl::kBreakExitCode);
  }
  rtl::BreakPending = 0;
}

TEST_F(DosFile, CtrlCWhileAWriteIsUnderWayEndsTheRunWith255) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("g"), h).value, 0);
  sys::SetWriteDelayMs(2000);
  // A signal arrives while the write is paused and does what the SIGINT
  // handler does; the pause ends early.
  struct sigaction action {}, saved {};
  action.sa_handler = [](int) { rtl::BreakPending = 1; };
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &saved);
  ualarm(50000, 0);
  int code = -1;
  const auto start = std::chrono::steady_clock::now();
  try {
    dos::Write(h, "abc", 3);
  } catch (const rtl::ProgramExit& e) {
    code = e.code();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  sigaction(SIGALRM, &saved, nullptr);
  sys::SetWriteDelayMs(0);
  rtl::BreakPending = 0;
  dos::Close(h);
  EXPECT_EQ(code, rtl::kBreakExitCode);
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

}  // namespace
