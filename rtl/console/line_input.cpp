#include "rtl/console/line_input.h"

#include <algorithm>
#include <array>

#include "rtl/console/console.h"
#include "rtl/console/keyboard.h"
#include "rtl/console/screen.h"

namespace rtl::console {
namespace {

constexpr unsigned char kCtrlA = 1;
constexpr unsigned char kCtrlD = 4;
constexpr unsigned char kCtrlF = 6;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kCtrlS = 19;
constexpr unsigned char kDelete = 127;

// The characters past `length` are those last erased: Ctrl-D and Ctrl-F
// bring them back, up to `kept`.
struct Line {
  std::array<unsigned char, kMaxLineInput> chars{};
  std::size_t length = 0;
  std::size_t kept = 0;
};

void Type(Line& line, unsigned char c) {
  if (line.length == kMaxLineInput) return;
  line.chars[line.length++] = c;
  line.kept = std::max(line.kept, line.length);
  PutChar(c);
}

void EraseOne(Line& line) {
  if (line.length == 0) return;
  --line.length;
  EraseBack();
}

void BringBackOne(Line& line) {
  if (line.length == line.kept) return;
  PutChar(line.chars[line.length++]);
}

// True when the key ends the line.
bool Edit(Line& line, unsigned char c) {
  switch (c) {
    case kEnter:
      return true;
    case kBackspace:
    case kDelete:
    case kCtrlS:
      EraseOne(line);
      break;
    case kEsc:
    case kCtrlA:
      while (line.length > 0) EraseOne(line);
      break;
    case kCtrlD:
      BringBackOne(line);
      break;
    case kCtrlF:
      while (line.length < line.kept) BringBackOne(line);
      break;
    default:
      if (c >= 32) Type(line, c);  // other control keys do nothing
  }
  return false;
}

}  // namespace

void ReadLineInput(String& out) {
  Line line;
  for (;;) {
    // Shown only before a real wait, so keys that came in together are
    // echoed in one write.
    if (!KeyWaiting()) Show(true);
    Key key;
    if (!WaitForKey(key)) break;  // the end of the input counts as Enter
    if (!key.extended && Edit(line, key.ch)) break;
  }
  PutChar('\r');
  PutChar('\n');
  out.assign(std::string_view(reinterpret_cast<const char*>(line.chars.data()), line.length));
  Show(false);
}

}  // namespace rtl::console
