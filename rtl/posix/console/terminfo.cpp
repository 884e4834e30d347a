#include "rtl/posix/console/terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "rtl/static_storage.h"

// Last: the terminfo header defines many short names as macros.
#include <curses.h>
#include <term.h>

namespace rtl::console {
namespace {

// ---- the compiled entry, read directly ----
//
// The library's setupterm does much more than the answers need (the
// whole entry in memory, the extended capabilities, the terminal's modes),
// so the common case reads the entry's file itself: the layout of term(5),
// both the 16-bit and the 32-bit number format. Wherever the library might
// decide otherwise (its environment variables are set, a database in the
// home directory, an entry it would not take), the library is asked.

// The directories the library searches when nothing in the environment says
// otherwise, in its order (its build's TERMINFO_DIRS).
constexpr std::array<const char*, 3> kSystemDirs = {"/etc/terminfo", "/lib/terminfo",
                                                    "/usr/share/terminfo"};
// The library reads no more of an entry than this.
constexpr std::size_t kMaxEntry = 32768;

constexpr int kLegacyMagic = 0432;
constexpr int kWideNumbersMagic = 01036;
// Indexes in the standard order of the capabilities (term.h).
constexpr int kGenericFlag = 6;            // gn: a generic type, not a terminal
constexpr int kHardCopyFlag = 7;           // hc
constexpr int kBackColourEraseFlag = 28;   // bce
constexpr int kColoursNumber = 13;         // colors
constexpr int kScrollRegionString = 3;     // csr
constexpr int kCursorAddressString = 10;   // cup
constexpr int kCursorNormalString = 16;    // cnorm
constexpr int kBlinkString = 26;           // blink
constexpr int kBoldString = 27;            // bold
constexpr int kRestoreCursorString = 126;  // rc
constexpr int kSaveCursorString = 128;     // sc
constexpr int kCursorRequestString = 294;  // u7

int Short(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::int32_t Long(const unsigned char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<std::int32_t>(v);
}

bool SpeaksEcma48(std::string_view cup) {
  // CSI written out (ESC [) or as the one C1 byte.
  return cup.substr(0, 2) == "\x1b[" || (!cup.empty() && cup[0] == '\x9b');
}

// The cursor report the console's start-up asks for.
bool ReportsCursor(std::string_view u7) { return u7 == "\x1b[6n"; }

// The library takes a number that is left out or cancelled, and any other
// negative one, for none.
int CountOf(int number) { return number < 0 ? 0 : number; }

// The strings the answers need, by name and index, and whether the entry
// lists each (an empty string lists nothing).
struct Listed {
  std::string_view cup;
  std::string_view u7;
  bool cnorm = false;
  bool blink = false;
  bool bold = false;
  bool csr = false;
  bool sc = false;
  bool rc = false;
};

TerminalTraits TraitsOf(const Listed& s, bool bce, int colours) {
  TerminalTraits t;
  t.speaksEcma48 = SpeaksEcma48(s.cup);
  t.backColourErase = bce;
  t.reportsCursor = ReportsCursor(s.u7);
  // The region's reset homes the cursor: it is sent only between a save
  // and a restore.
  t.abilities = TerminalAbilities{CountOf(colours), s.bold, s.blink, s.cnorm, s.csr && s.sc && s.rc};
  return t;
}

constexpr std::size_t kHeaderSize = 12;

// Where the parts of an entry's standard capabilities lie, from its header.
struct Layout {
  bool valid = false;
  bool wideNumbers = false;
  int flags = 0;
  int numbers = 0;
  int strings = 0;
  int tableSize = 0;
  std::size_t flagsAt = 0;
  std::size_t numbersAt = 0;
  std::size_t offsetsAt = 0;
  std::size_t tableAt = 0;
  std::size_t end = 0;  // of the standard part; extended capabilities may follow
};

Layout LayoutOf(const unsigned char* entry) {
  Layout l;
  const int magic = Short(entry);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return l;
  l.wideNumbers = magic == kWideNumbersMagic;
  const int namesSize = Short(entry + 2);
  l.flags = Short(entry + 4);
  l.numbers = Short(entry + 6);
  l.strings = Short(entry + 8);
  l.tableSize = Short(entry + 10);
  if (namesSize <= 0 || l.flags < 0 || l.numbers < 0 || l.strings < 0 || l.tableSize < 0) return l;
  std::size_t at = kHeaderSize + static_cast<std::size_t>(namesSize);
  l.flagsAt = at;
  at += static_cast<std::size_t>(l.flags);
  at += at % 2;  // the numbers start on an even offset
  l.numbersAt = at;
  at += static_cast<std::size_t>(l.numbers) * (l.wideNumbers ? 4 : 2);
  l.offsetsAt = at;
  l.tableAt = l.offsetsAt + static_cast<std::size_t>(l.strings) * 2;
  l.end = l.tableAt + static_cast<std::size_t>(l.tableSize);
  l.valid = true;
  return l;
}

// An entry's standard capabilities, read as the library reads them.
class EntryReader {
 public:
  EntryReader(const unsigned char* entry, const Layout& layout) : entry_(entry), l_(layout) {}

  // Only the byte 1 sets a flag: the library takes every other value, a 2
  // as much as a cancelled flag's -2, for a flag left out.
  bool Flag(int index) const {
    return index < l_.flags && entry_[l_.flagsAt + static_cast<std::size_t>(index)] == 1;
  }

  int Number(int index) const {
    if (index >= l_.numbers) return -1;
    const unsigned char* p =
        entry_ + l_.numbersAt + static_cast<std::size_t>(index) * (l_.wideNumbers ? 4 : 2);
    return l_.wideNumbers ? static_cast<int>(Long(p)) : Short(p);
  }

  // The string at index, empty where the entry lists none. An offset past
  // the table or a string without its end makes the entry one the library
  // judges itself: `whole` turns false.
  std::string_view String(int index) {
    if (index >= l_.strings) return {};
    const int offset = Short(entry_ + l_.offsetsAt + 2 * static_cast<std::size_t>(index));
    if (offset < 0) return {};  // absent or cancelled
    if (offset >= l_.tableSize) {
      whole_ = false;
      return {};
    }
    const auto* text = reinterpret_cast<const char*>(entry_ + l_.tableAt + static_cast<std::size_t>(offset));
    const std::size_t room = static_cast<std::size_t>(l_.tableSize - offset);
    const std::size_t length = strnlen(text, room);
    if (length == room) {
      whole_ = false;
      return {};
    }
    return {text, length};
  }

  bool Lists(int index) { return !String(index).empty(); }
  bool Whole() const { return whole_; }

 private:
  const unsigned char* entry_;
  const Layout& l_;
  bool whole_ = true;
};

// Only names the library would look up as a file of that name.
bool PlainName(std::string_view term) {
  return !term.empty() && term != "." && term != ".." && term.size() < 256 &&
         term.find_first_of("/:") == std::string_view::npos;
}

// Whether the environment leaves the search to the system directories.
bool SystemDirsOnly() {
  if (std::getenv("TERMINFO") != nullptr || std::getenv("TERMINFO_DIRS") != nullptr) return false;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return true;
  struct stat st {};
  return ::stat((std::string(home) + "/.terminfo").c_str(), &st) != 0 && errno == ENOENT;
}

// Reads the entry's file into `entry`, as far as its standard capabilities
// go at least: the answers are all there, so a first read that holds them
// (the whole file, mostly) needs no second one to find the file's end. The
// bytes read; 0 on a failed read.
std::size_t ReadStandardPart(int fd, unsigned char* entry, std::size_t room) {
  std::size_t size = 0;
  while (size < room) {
    if (size >= kHeaderSize) {
      const Layout l = LayoutOf(entry);
      if (!l.valid || l.end <= size) break;  // not an entry, or enough of it
    }
    const ssize_t n = ::read(fd, entry + size, room - size);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    size += static_cast<std::size_t>(n);
  }
  return size;
}

}  // namespace

bool ParseTerminalEntry(const unsigned char* entry, std::size_t size, TerminalTraits& traits) {
  if (size < kHeaderSize) return false;
  const Layout l = LayoutOf(entry);
  if (!l.valid || l.end > size) return false;
  EntryReader r(entry, l);
  traits = TerminalTraits{};
  // The library takes no generic or hard-copy type for a terminal.
  if (r.Flag(kGenericFlag) || r.Flag(kHardCopyFlag)) return true;
  Listed s;
  s.cup = r.String(kCursorAddressString);
  s.u7 = r.String(kCursorRequestString);
  s.cnorm = r.Lists(kCursorNormalString);
  s.blink = r.Lists(kBlinkString);
  s.bold = r.Lists(kBoldString);
  s.csr = r.Lists(kScrollRegionString);
  s.sc = r.Lists(kSaveCursorString);
  s.rc = r.Lists(kRestoreCursorString);
  if (!r.Whole()) return false;
  traits = TraitsOf(s, r.Flag(kBackColourEraseFlag), r.Number(kColoursNumber));
  return true;
}

bool ReadTerminalEntry(std::string_view term, TerminalTraits& traits) {
  if (!PlainName(term) || !SystemDirsOnly()) return false;
  for (const char* dir : kSystemDirs) {
    const std::string path = std::string(dir) + "/" + term[0] + "/" + std::string(term);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) continue;
      return false;
    }
    RTL_LARGE_STATIC static std::array<unsigned char, kMaxEntry> entry;
    const std::size_t size = ReadStandardPart(fd, entry.data(), entry.size());
    ::close(fd);
    return ParseTerminalEntry(entry.data(), size, traits);
  }
  return false;
}

namespace {

// ---- the library ----

std::string_view LibraryString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool LibraryLists(const char* name) { return !LibraryString(name).empty(); }

// False when the library has no entry it takes.
// The entry the library has made current, given back: also after a
// setupterm that refused a generic or hard-copy type, which keeps it.
void ReleaseEntry() {
  if (TERMINAL* entry = set_curterm(nullptr); entry != nullptr) del_curterm(entry);
}

bool LibraryLookUp(const char* term, int fd, TerminalTraits& traits) {
  int status = 0;
  if (setupterm(term, fd, &status) != OK) {
    ReleaseEntry();
    return false;
  }
  Listed s;
  s.cup = LibraryString("cup");
  s.u7 = LibraryString("u7");
  s.cnorm = LibraryLists("cnorm");
  s.blink = LibraryLists("blink");
  s.bold = LibraryLists("bold");
  s.csr = LibraryLists("csr");
  s.sc = LibraryLists("sc");
  s.rc = LibraryLists("rc");
  traits = TraitsOf(s, tigetflag("bce") > 0, tigetnum("colors"));
  ReleaseEntry();
  return true;
}

// ---- the PC and BBS world ----

// Types that have no entry in the usual terminfo databases, yet speak
// ANSI-BBS: ECMA-48 with back-colour erase and cursor reports, eight
// colours, bright ones by bold, blink; no cursor show, no scroll region.
constexpr std::array<std::string_view, 2> kWithoutEntries = {"syncterm", "ansi-bbs"};
constexpr TerminalTraits kAnsiBbs{true, true, true, TerminalAbilities{8, true, true, false, false}};

// Terminals that show code page 437: the BBS clients' own types, and the
// entries that terminfo describes as a PC's ANSI.SYS, its console or a
// terminal program on one.
constexpr std::array<std::string_view, 14> kCodePage437Names = {
    "ansi",   "ansi-bbs", "syncterm", "ansi-emx",    "ansi-color-2-emx", "ansi-color-3-emx",
    "ibm-pc", "ibmpc",    "ibmpc3",   "pc3",         "origpc3",          "oldpc3",
    "pc-coherent", "pc-venix"};
constexpr std::array<std::string_view, 4> kCodePage437Prefixes = {"pcansi", "ansi.sys",
                                                                  "nansi.sys", "bsdos-pc"};

}  // namespace

bool ShowsCodePage437(const char* term) {
  if (term == nullptr) return false;
  const std::string_view name(term);
  for (const std::string_view n : kCodePage437Names) {
    if (name == n) return true;
  }
  for (const std::string_view prefix : kCodePage437Prefixes) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

TerminalTraits LookUpTerminal(const char* term, int fd) {
  TerminalTraits traits;
  if (term == nullptr || term[0] == '\0') return traits;
  if (ReadTerminalEntry(term, traits)) return traits;
  return LookUpTerminalThroughLibrary(term, fd);
}

TerminalTraits LookUpTerminalThroughLibrary(const char* term, int fd) {
  TerminalTraits traits;
  if (term == nullptr || term[0] == '\0') return traits;
  if (LibraryLookUp(term, fd, traits)) return traits;
  for (const std::string_view name : kWithoutEntries) {
    if (name == term) return kAnsiBbs;
  }
  return TerminalTraits{};
}

}  // namespace rtl::console
