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
// The library's setupterm does much more than the two answers need (the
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
constexpr int kGenericFlag = 6;    // gn: a generic type, not a terminal
constexpr int kHardCopyFlag = 7;   // hc
constexpr int kBackColourEraseFlag = 28;  // bce
constexpr int kCursorAddressString = 10;  // cup

int Short(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

bool SpeaksEcma48(std::string_view cup) {
  // CSI written out (ESC [) or as the one C1 byte.
  return cup.substr(0, 2) == "\x1b[" || (!cup.empty() && cup[0] == '\x9b');
}

constexpr std::size_t kHeaderSize = 12;

// Where the parts of an entry's standard capabilities lie, from its header.
struct Layout {
  bool valid = false;
  int flags = 0;
  int strings = 0;
  int tableSize = 0;
  std::size_t flagsAt = 0;
  std::size_t offsetsAt = 0;
  std::size_t tableAt = 0;
  std::size_t end = 0;  // of the standard part; extended capabilities may follow
};

Layout LayoutOf(const unsigned char* entry) {
  Layout l;
  const int magic = Short(entry);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return l;
  const int namesSize = Short(entry + 2);
  l.flags = Short(entry + 4);
  const int numbers = Short(entry + 6);
  l.strings = Short(entry + 8);
  l.tableSize = Short(entry + 10);
  if (namesSize <= 0 || l.flags < 0 || numbers < 0 || l.strings < 0 || l.tableSize < 0) return l;
  std::size_t at = kHeaderSize + static_cast<std::size_t>(namesSize);
  l.flagsAt = at;
  at += static_cast<std::size_t>(l.flags);
  at += at % 2;  // the numbers start on an even offset
  at += static_cast<std::size_t>(numbers) * (magic == kWideNumbersMagic ? 4 : 2);
  l.offsetsAt = at;
  l.tableAt = l.offsetsAt + static_cast<std::size_t>(l.strings) * 2;
  l.end = l.tableAt + static_cast<std::size_t>(l.tableSize);
  l.valid = true;
  return l;
}

// The two answers from an entry's bytes; false when the bytes are not a
// whole entry (the library then decides what it makes of them).
bool ParseEntry(const unsigned char* entry, std::size_t size, TerminalTraits& traits) {
  if (size < kHeaderSize) return false;
  const Layout l = LayoutOf(entry);
  if (!l.valid || l.end > size) return false;
  auto flag = [&](int index) {
    return index < l.flags && static_cast<signed char>(entry[l.flagsAt + static_cast<std::size_t>(index)]) > 0;
  };
  traits = TerminalTraits{};
  // The library takes no generic or hard-copy type for a terminal.
  if (flag(kGenericFlag) || flag(kHardCopyFlag)) return true;
  traits.backColourErase = flag(kBackColourEraseFlag);
  if (kCursorAddressString >= l.strings) return true;
  const int offset = Short(entry + l.offsetsAt + 2 * kCursorAddressString);
  if (offset < 0) return true;  // absent or cancelled
  if (offset >= l.tableSize) return false;
  const auto* text = reinterpret_cast<const char*>(entry + l.tableAt + static_cast<std::size_t>(offset));
  const std::size_t room = static_cast<std::size_t>(l.tableSize - offset);
  const std::size_t length = strnlen(text, room);
  if (length == room) return false;  // no terminating NUL
  traits.speaksEcma48 = SpeaksEcma48(std::string_view(text, length));
  return true;
}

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
    return ParseEntry(entry.data(), size, traits);
  }
  return false;
}

namespace {

// ---- the library ----

bool HasString(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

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
  const char* cup = tigetstr("cup");
  traits.speaksEcma48 = HasString(cup) && SpeaksEcma48(cup);
  traits.backColourErase = tigetflag("bce") > 0;
  ReleaseEntry();
  return true;
}

// ---- the PC and BBS world ----

// Types that have no entry in the usual terminfo databases, yet are
// ECMA-48 terminals with colours and back-colour erase.
constexpr std::array<std::string_view, 2> kWithoutEntries = {"syncterm", "ansi-bbs"};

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
    if (name == term) return TerminalTraits{true, true};
  }
  return TerminalTraits{};
}

}  // namespace rtl::console
