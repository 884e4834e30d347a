// The file services' cases that only POSIX has: errno values, FIFOs and
// devices, names in several cases side by side, symbolic links, signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "rtl/dosfile.h"
#include "rtl/posix/doserror.h"
#include "rtl/posix/dosname.h"
#include "rtl/posix/sys.h"
#include "tests/rtl/dosfile_fixture.h"

namespace {

using rtl::String;
using rtltest::DosFile;
namespace dos = rtl::dos;
namespace sys = rtl::sys;

// ---- errno to DOS code ----

TEST(DosErrorFromErrno, EachErrnoMapsToItsDosCodeByWhatTheCallWasDoing) {
  // One errno can need several rows, since the code also depends on the operation: EIO is 160 for
  // Write, Close and Output but 161 for Read and Open, and EINVAL gives 161, 160 or 5.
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

// With a path given, ENOENT is split by whether the parent directory exists: "gone" lies in the
// scratch directory and gives 2, "nodir/gone" has no parent and gives 3. "gone-here" has no
// directory part that could be missing, so it stays 2.
TEST_F(DosFile, EnoentIsPathNotFoundWhenTheDirectoryIsMissing) {
  EXPECT_EQ(dos::DosErrorFromErrno(ENOENT, dos::Doing::Open, Path("gone").c_str()).value, 2);
  EXPECT_EQ(dos::DosErrorFromErrno(ENOENT, dos::Doing::Open, Path("nodir/gone").c_str()).value, 3);
  EXPECT_EQ(dos::DosErrorFromErrno(ENOENT, dos::Doing::Open, "gone-here").value, 2);
}

// ---- opening for reading ----

TEST_F(DosFile, OpenReadOfAFifoOrADeviceGivesFiveAndDoesNotHang) {
  // A plain blocking open of a FIFO for reading waits until some process opens it for writing.
  // None does here, so an open that did not guard against this would hang the test instead of
  // failing it.
  ASSERT_EQ(mkfifo(Path("KORVELLA.CFG").c_str(), 0644), 0);
  // The names are links, so the refusal has to go by what a link leads to. A read of /dev/zero
  // would never reach an end of file.
  ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", Path("null").c_str()), 0);
  EXPECT_EQ(OpenReadCode("KORVELLA.CFG"), dos::kAccessDenied.value);
  // This spelling is only found by the search that ignores case, and the entry it finds must be
  // judged just as the exact name is.
  EXPECT_EQ(OpenReadCode("korvella.cfg"), dos::kAccessDenied.value);
  EXPECT_EQ(OpenReadCode("zero"), dos::kAccessDenied.value);
  EXPECT_EQ(OpenReadCode("null"), dos::kAccessDenied.value);
}

// ---- names: case-insensitive last component, exact match first ----

TEST_F(DosFile, ExactMatchFirstThenTheFirstInByteOrder) {
  // The three spellings are three files only on a case-sensitive file system; on another, each
  // Plant would overwrite the one before.
  Plant("korvella.cfg", "lower");
  Plant("KORVELLA.CFG", "upper");
  Plant("Korvella.cfg", "mixed");
  EXPECT_EQ(ReadAll("korvella.cfg"), "lower");
  EXPECT_EQ(ReadAll("KORVELLA.CFG"), "upper");
  EXPECT_EQ(ReadAll("Korvella.cfg"), "mixed");
  // No entry is spelled like this, so the candidates compete byte by byte: 'K' (0x4B) comes before
  // 'k' (0x6B), and 'O' (0x4F) before the 'o' (0x6F) of "Korvella.cfg".
  EXPECT_EQ(ReadAll("KORVELLA.cfg"), "upper");  // "KORVELLA.CFG" sorts first
}

TEST_F(DosFile, OnlyTheLastComponentIgnoresCase) {
  mkdir(Path("dir").c_str(), 0755);
  Plant("dir/f", "x");
  EXPECT_EQ(OpenReadCode("dir/F"), 0);
  // "DIR" is not matched to "dir", so the directory itself counts as missing. The code is
  // therefore path not found, not file not found.
  EXPECT_EQ(OpenReadCode("DIR/f"), dos::kPathNotFound.value);
}

// ---- creating ----

TEST_F(DosFile, CreateMakesTheNameAsGivenAndTruncatesAnExistingEntryWhateverItsCase) {
  EXPECT_EQ(CreateCode("New.Dat"), 0);
  EXPECT_TRUE(Present("New.Dat"));
  Plant("korvella.dat", "old contents");
  dos::Handle h = dos::kNoHandle;
  // The entry in the other case is reused and emptied. Without the truncation, three bytes written
  // over "old contents" would leave "new contents".
  ASSERT_EQ(dos::Create(Name("KORVELLA.DAT"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "new", 3).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  EXPECT_FALSE(Present("KORVELLA.DAT"));
  EXPECT_EQ(Contents("korvella.dat"), "new");
}

// Root is not stopped by missing write permission, so in a run as root the kernel would let the
// open through. The refusal has to come from a look at the entry itself.
TEST_F(DosFile, CreateOverReadOnlyOrDirectoryOrFifoGivesFiveEvenAsRoot) {
  Plant("ro", "keep");
  MakeReadOnly("ro");
  mkdir(Path("sub").c_str(), 0755);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(CreateCode("ro"), dos::kAccessDenied.value);
  EXPECT_EQ(CreateCode("RO"), dos::kAccessDenied.value);
  // The old contents also show that the refusal came before any truncation.
  EXPECT_EQ(Contents("ro"), "keep");
  EXPECT_EQ(CreateCode("sub"), dos::kAccessDenied.value);
  // Opening a FIFO only for writing would wait for a reader, so the code has to come back without
  // such a wait.
  EXPECT_EQ(CreateCode("fifo"), dos::kAccessDenied.value);
  EXPECT_EQ(CreateCode("nodir/x"), dos::kPathNotFound.value);
}

TEST_F(DosFile, CreateNewNeverGoesThroughASymbolicLink) {
  dos::Handle h = dos::kNoHandle;
  // Not even a dangling one.
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
  EXPECT_EQ(dos::CreateNew(Name("link"), h), dos::kFileExists);
  // A creation that followed the dangling link would have made this file.
  EXPECT_FALSE(Present("target"));
}

// Each look-up asks the directory afresh: a spelling planted right after a
// look-up that found none is found by the creation and the open after it.
TEST_F(DosFile, ASpellingPlantedAfterALookUpIsFoundByTheNext) {
  dos::Handle h = dos::kNoHandle;
  // The first look-up must fail, as it is the answer that must not be remembered. A listing kept
  // from here would let the creation below make a second spelling beside the peer's.
  EXPECT_EQ(dos::OpenRead(Name("KORVELLA.CFX"), h), dos::kFileNotFound);
  Plant("korvella.cfx", "peer");
  EXPECT_EQ(dos::CreateNew(Name("KORVELLA.CFX"), h), dos::kFileExists);
  // No file of the exact spelling was made, so it was the lower-case entry that refused the
  // creation.
  EXPECT_FALSE(Present("KORVELLA.CFX"));
  EXPECT_EQ(ReadAll("KORVELLA.CFX"), "peer");
}

// Whatever stands at the exact name, planted after a look-up that found
// nothing, refuses the creation: 80, and nothing made or written through.
TEST_F(DosFile, ACreationIsRefusedByWhatStandsThereNow) {
  struct Row {
    const char* name;
    // Lambdas without captures convert to this plain function pointer. The fixture is passed in
    // because planting needs its helpers, and planting must wait until the row's look-up is done.
    void (*plant)(const DosFile& t);
  };
  const Row rows[] = {
      {"file", [](const DosFile& t) { t.Plant("KORVELLA.CFX", "peer"); }},
      {"read_only_file",
       [](const DosFile& t) {
         t.Plant("KORVELLA.CFX", "peer");
         t.MakeReadOnly("KORVELLA.CFX");
       }},
      {"directory", [](const DosFile& t) { mkdir(t.Path("KORVELLA.CFX").c_str(), 0755); }},
      {"dangling_link",
       [](const DosFile& t) {
         symlink(t.Path("target").c_str(), t.Path("KORVELLA.CFX").c_str());
       }},
      {"fifo", [](const DosFile& t) { mkfifo(t.Path("KORVELLA.CFX").c_str(), 0644); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A row may leave a directory behind, hence remove_all; on a link it removes the link and not
    // what it leads to. The look-up below needs the name to be free again.
    std::filesystem::remove_all(Path("KORVELLA.CFX"));
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::OpenRead(Name("KORVELLA.CFX"), h), dos::kFileNotFound);
    row.plant(*this);
    // lstat describes the entry itself. stat would follow the dangling link and fail, and could
    // not show that the link was left alone.
    struct stat before {};
    ASSERT_EQ(lstat(Path("KORVELLA.CFX").c_str(), &before), 0);
    EXPECT_EQ(dos::CreateNew(Name("KORVELLA.CFX"), h), dos::kFileExists);
    // A refused creation hands out no handle, so there is nothing to close.
    EXPECT_EQ(h, dos::kNoHandle);
    struct stat after {};
    ASSERT_EQ(lstat(Path("KORVELLA.CFX").c_str(), &after), 0);
    // The same inode and mode mean that the entry was neither replaced by a new one nor changed in
    // kind or permissions.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(Present("target"));
  }
}

// A delete judges the entry it finds (whatever its case) as a look would,
// and removes a link itself.
TEST_F(DosFile, ADeleteJudgesTheEntryItFinds) {
  struct Row {
    const char* name;
    const char* onDisk;       // planted under this name, read-only when asked
    bool readOnly;
    // `readOnly` is false in such a row: the read-only mark is on the target, and the delete must
    // still succeed, because it judges the link.
    bool throughALink;        // onDisk is a link to a read-only file "ro"
    int code;
  };
  const Row rows[] = {
      {"exact_name", "KORVELLA.CFX", false, false, 0},
      {"another_spelling", "korvella.cfx", false, false, 0},
      {"read_only_stays", "KORVELLA.CFX", true, false, 5},
      {"a_link_goes_itself", "KORVELLA.CFX", false, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The read-only row leaves its entry standing and the link row uses the same name, so symlink
    // would fail with EEXIST without this. POSIX lets a read-only file be unlinked, as only the
    // directory's permissions count; that is also why the delete under test has to look at the
    // mode itself.
    std::filesystem::remove(Path(row.onDisk));
    std::filesystem::remove(Path("ro"));
    if (row.throughALink) {
      Plant("ro", "");
      MakeReadOnly("ro");
      ASSERT_EQ(symlink(Path("ro").c_str(), Path(row.onDisk).c_str()), 0);
    } else {
      Plant(row.onDisk, "");
      if (row.readOnly) MakeReadOnly(row.onDisk);
    }
    EXPECT_EQ(dos::Delete(Name("KORVELLA.CFX")).value, row.code);
    // The entry is gone exactly when the delete reported 0, whichever spelling it had on disk.
    EXPECT_EQ(Present(row.onDisk), row.code != 0);
    if (row.throughALink) {
      EXPECT_TRUE(Present("ro"));
    }
  }
}

TEST_F(DosFile, AFullDiskGives101) {
  dos::Handle h = dos::kNoHandle;
  // /dev/full opens normally and fails each write with ENOSPC. So a device can be opened by
  // Create, while a FIFO is refused.
  ASSERT_EQ(dos::Create(String("/dev/full"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "x", 1), dos::kDiskWriteError);
  // The error was reported by the write and does not come back at the close.
  EXPECT_EQ(dos::Close(h).value, 0);
}

TEST_F(DosFile, CommitOfAFileAndOfADevice) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("f"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "abc", 3).value, 0);
  EXPECT_EQ(dos::Commit(h).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  ASSERT_EQ(dos::Create(String("/dev/null"), h).value, 0);
  // On Linux, fsync of a device that cannot be synced fails with EINVAL. Commit has to count that
  // as success, or committing output sent to a device would end in an error.
  EXPECT_EQ(dos::Commit(h).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
}

// ---- deleting ----

TEST_F(DosFile, DeleteOfALinkRemovesTheLinkAndLeavesItsTarget) {
  Plant("ro", "");
  MakeReadOnly("ro");
  ASSERT_EQ(symlink(Path("ro").c_str(), Path("link").c_str()), 0);
  EXPECT_EQ(dos::Delete(Name("link")).value, 0);  // the link goes, its read-only target stays
  EXPECT_FALSE(Present("link"));
  EXPECT_TRUE(Present("ro"));
}

// ---- the directory search ----

TEST_F(DosFile, FindFirstWithWildcardsAndAttributes) {
  Plant("korvella.cfg", "");
  Plant("censor.dat", "");
  Plant(".hidden.cfg", "");
  Plant("ro.txt", "");
  MakeReadOnly("ro.txt");
  mkdir(Path("SubDir").c_str(), 0755);

  dos::SearchRec rec;
  EXPECT_EQ(dos::FindFirst(Name("KORVELLA.CFG"), dos::kAttrAny, rec).value, 0);
  // The record gives the name as it is on disk, not as it was asked for.
  EXPECT_EQ(rec.name.view(), "korvella.cfg");
  EXPECT_EQ(rec.attr, 0);

  EXPECT_EQ(dos::FindFirst(Name("*.CFG"), 0, rec).value, 0);
  EXPECT_EQ(rec.name.view(), "korvella.cfg");  // the hidden one needs its bit
  // With the hidden bit allowed, ".hidden.cfg" wins over "korvella.cfg" because '.' (0x2E) sorts
  // before 'k' (0x6B).
  EXPECT_EQ(dos::FindFirst(Name("*.CFG"), dos::kAttrAny, rec).value, 0);
  EXPECT_EQ(rec.name.view(), ".hidden.cfg");  // first in byte order
  EXPECT_EQ(rec.attr, dos::kAttrHidden);

  EXPECT_EQ(dos::FindFirst(Name("RO.*"), 0, rec).value, 0);  // read-only never excludes
  EXPECT_EQ(rec.attr, dos::kAttrReadOnly);

  // The directory exists, but without its attribute bit it is passed over. A name without
  // wildcards then gives file not found, while a pattern that matches nothing allowed, such as
  // "sub*" below, gives no more files.
  EXPECT_EQ(dos::FindFirst(Name("SUBDIR"), 0, rec), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFirst(Name("SUBDIR"), dos::kAttrAny, rec).value, 0);
  EXPECT_EQ(rec.name.view(), "SubDir");
  EXPECT_EQ(rec.attr, dos::kAttrDirectory);
  EXPECT_EQ(dos::FindFirst(Name("sub*"), dos::kAttrDirectory, rec).value, 0);
  EXPECT_EQ(dos::FindFirst(Name("sub*"), 0, rec), dos::kNoMoreFiles);

  EXPECT_EQ(dos::FindFirst(Name("*.XYZ"), dos::kAttrAny, rec), dos::kNoMoreFiles);
  // A failed search empties the name, so the "SubDir" found earlier cannot be taken for a result.
  EXPECT_EQ(rec.name.view(), "");
  EXPECT_EQ(dos::FindFirst(Name("missing.cfg"), dos::kAttrAny, rec), dos::kFileNotFound);
  EXPECT_EQ(dos::FindFirst(Name("nodir/*.*"), dos::kAttrAny, rec), dos::kPathNotFound);
  EXPECT_EQ(dos::FindFirst(Name("nodir/x.cfg"), dos::kAttrAny, rec), dos::kPathNotFound);
  // A file used as a directory counts as a missing path, not as a missing file.
  EXPECT_EQ(dos::FindFirst(Name("korvella.cfg/x"), dos::kAttrAny, rec), dos::kPathNotFound);
}

// ---- the fault seam and signals ----

TEST_F(DosFile, InjectedFaultsFireAndMapToTheirDosCodes) {
  Plant("f", "data");
  struct Row {
    sys::Op op;
    int err;
    int code;
    int (*run)(const DosFile&);
  };
  namespace run = rtltest::services;
  const Row rows[] = {
      {sys::Op::Open, EMFILE, 4, run::OpenRead},  {sys::Op::Open, EACCES, 5, run::OpenRead},
      {sys::Op::Open, ENXIO, 152, run::OpenRead}, {sys::Op::Open, ENAMETOOLONG, 3, run::OpenRead},
      {sys::Op::Open, EROFS, 150, run::Create},   {sys::Op::Open, ENOSPC, 101, run::Create},
      {sys::Op::Read, EIO, 161, run::Read},       {sys::Op::Write, EIO, 160, run::Write},
      {sys::Op::Write, ENOSPC, 101, run::Write},  {sys::Op::Write, EDQUOT, 101, run::Write},
      {sys::Op::Fsync, EIO, 160, run::Commit},    {sys::Op::Close, EIO, 160, run::Close},
      {sys::Op::Unlink, EPERM, 5, run::Delete},   {sys::Op::Unlink, EROFS, 150, run::Delete},
      {sys::Op::Search, EIO, 161, run::Search},   {sys::Op::LockCreate, EACCES, 5, run::CreateLock},
  };
  for (const Row& row : rows) {
    // A fault from an earlier row that never fired would otherwise hit this row's call.
    sys::ClearFaults();
    sys::InjectFault(row.op, 1, row.err);
    EXPECT_EQ(row.run(*this), row.code) << sys::OpName(row.op) << " errno " << row.err;
    // The right code alone is not enough, since an unrelated failure could give the same one, for
    // example 5. This shows that the injected fault was the one met.
    EXPECT_TRUE(sys::FaultFired()) << sys::OpName(row.op);
  }
}

TEST_F(DosFile, ASignalDuringAWriteIsRetried) {
  // EINTR stands for a signal that cut the write short before any byte went out. The caller must
  // see 0, and the file must hold "abc" once.
  sys::InjectFault(sys::Op::Write, 1, EINTR);
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("g"), h).value, 0);
  EXPECT_EQ(dos::Write(h, "abc", 3).value, 0);
  EXPECT_EQ(dos::Close(h).value, 0);
  EXPECT_TRUE(sys::FaultFired());
  EXPECT_EQ(Contents("g"), "abc");
}

TEST_F(DosFile, CtrlCWhileAWriteIsUnderWayEndsTheRunWith255) {
  dos::Handle h = dos::kNoHandle;
  ASSERT_EQ(dos::Create(Name("g"), h).value, 0);
  // The numbers depend on each other: the pause is 2000 ms, the alarm comes after 50000
  // microseconds (50 ms), and the limit below is 1500 ms. A pause that ignored the signal would
  // run past the limit.
  sys::SetWriteDelayMs(2000);
  // A signal arrives while the write is paused and does what the SIGINT
  // handler does; the pause ends early.
  struct sigaction action {}, saved {};
  // The handler only sets the flag. The exception comes out of the Write call below, where it can
  // be caught, and not out of the handler.
  action.sa_handler = [](int) { rtl::BreakPending = 1; };
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &saved);
  ualarm(50000, 0);
  // Stays -1 if Write returns normally, so a missed break fails the comparison below.
  int code = -1;
  const auto start = std::chrono::steady_clock::now();
  try {
    dos::Write(h, "abc", 3);
  } catch (const rtl::ProgramExit& e) {
    code = e.code();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The handler, the delay and the break flag belong to the whole process, so they are put back
  // before the checks and cannot leak into later tests.
  sigaction(SIGALRM, &saved, nullptr);
  sys::SetWriteDelayMs(0);
  rtl::BreakPending = 0;
  dos::Close(h);
  EXPECT_EQ(code, rtl::kBreakExitCode);
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

}  // namespace
