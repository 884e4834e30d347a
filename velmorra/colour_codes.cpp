#include "velmorra/colour_codes.h"

#include <algorithm>
#include <string_view>

#include "rtl/ascii.h"
#include "rtl/console/attribute.h"
#include "rtl/console/crt.h"
#include "rtl/runerror.h"
#include "velmorra/colour_writer.h"
#include "velmorra/s2n.h"

namespace velmorra {
namespace {

constexpr unsigned char kBacktick = '`';
constexpr unsigned char kTilde = '~';

unsigned char UpCase(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// The KDC code of a LORD colour character, empty when it is none.
std::string_view LordCode(unsigned char c) {
  switch (c) {
    case '1': return "~C01";
    case '2': return "~C02";
    case '3': return "~C03";
    case '4': return "~C04";
    case '5': return "~C05";
    case '6': return "~C06";
    case '7': return "~C07";
    case '8': return "~C08";
    case '9': return "~C09";
    case '0': return "~C0A";
    case '!': return "~C0B";
    case '@': return "~C0C";
    case '#': return "~C0D";
    case '$': return "~C0E";
    case '%': return "~C0F";
    default: return {};
  }
}

std::size_t Find(const rtl::String& s, unsigned char c) {
  for (std::size_t i = 0; i < s.length(); ++i) {
    if (s[i] == c) return i;
  }
  return s.length();
}

// A coordinate operand: the low 8 bits of the two characters' number.
std::uint8_t Coordinate(std::string_view s) {
  const rtl::String operand(s.substr(2, 2));
  return static_cast<std::uint8_t>(S2N(operand) & 0xFF);
}

// s: the code and what follows it, at least the code's length.
void Act(unsigned char code, std::string_view s) {
  switch (code) {
    case 'B': rtl::crt::TextBackground(static_cast<std::uint8_t>(H2N(s[2]) % 8)); break;
    case 'C': SetColor(Str2(s.substr(2, 2))); break;
    case 'F': rtl::crt::TextColor(H2N(s[2])); break;
    case 'W': rtl::crt::ClrScr(); break;
    case 'X': rtl::crt::GotoXY(Coordinate(s), rtl::crt::WhereY()); break;
    case 'Y': rtl::crt::GotoXY(rtl::crt::WhereX(), Coordinate(s)); break;
    case 'Z': rtl::crt::ClrEol(); break;
    default: break;
  }
}

// Characters a code takes, tilde and letter included; 1 for no code.
std::size_t CodeLength(unsigned char code) {
  switch (code) {
    case 'W': case 'Z': return 2;
    case 'B': case 'F': return 3;
    case 'C': case 'X': case 'Y': return 4;
    default: return 1;
  }
}

}  // namespace

std::uint8_t H2N(char Hex) {
  const unsigned char c = UpCase(static_cast<unsigned char>(Hex));
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

void SetColor(Str2 Color) {
  int b = Color.length() > 0 ? H2N(static_cast<char>(Color[0])) : 0;
  int f = Color.length() > 1 ? H2N(static_cast<char>(Color[1])) : 0;
  // A light background is the dark one with the foreground blinking.
  if (b > 7) {
    b -= 8;
    f += rtl::console::kBlinkBit;
  }
  rtl::crt::TextColor(static_cast<std::uint8_t>(f));
  rtl::crt::TextBackground(static_cast<std::uint8_t>(b));
}

// One pass over the text. The string the edits would leave at each step is
// the output so far and the rest of the text, cut to the bound: a code
// that grows the output pushes the text's last characters out, and the
// rest of the text ends that much earlier.
rtl::String Lord2KDC(rtl::String S) {
  constexpr std::size_t kBound = rtl::String::kCapacity;
  rtl::String out;
  std::size_t end = S.length();
  for (std::size_t i = 0; i < end;) {
    if (S[i] != kBacktick) {
      // The characters up to the next backtick at once; what the bound
      // leaves no room for is dropped, as character by character.
      const std::string_view rest = S.view().substr(i, end - i);
      const std::size_t run = std::min(rest.find(static_cast<char>(kBacktick)), rest.size());
      out.append(rest.substr(0, run));
      i += run;
      continue;
    }
    const bool hasNext = i + 1 < end;
    const unsigned char next = hasNext ? UpCase(S[i + 1]) : 0;
    const std::string_view code = hasNext ? LordCode(next) : std::string_view{};
    if (!code.empty()) {
      out.append(code);
      i += 2;
    } else {
      i += next == 'B' ? 2 : 1;
    }
    end = std::min(end, i + (kBound - std::min(kBound, out.length())));
  }
  return out;
}

rtl::String KDC(rtl::String S) {
  if (UseLordColors) S = Lord2KDC(S);
  if (Find(S, kTilde) == S.length()) return S;
  const std::string_view text = S.view();
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != static_cast<char>(kTilde)) {
      // The characters up to the next code in one write (a Ctrl-C is
      // honoured before it, as before each character).
      const std::size_t run = std::min(text.find(static_cast<char>(kTilde), i), text.size()) - i;
      rtl::crt::WriteText(text.substr(i, run));
      rtl::IOCheck();
      i += run;
      continue;
    }
    const std::string_view rest = text.substr(i);
    const unsigned char code = rest.size() > 1 ? UpCase(static_cast<unsigned char>(rest[1])) : 0;
    const std::size_t length = CodeLength(code);
    if (length > rest.size()) break;  // cut short by the end of the text: no action
    Act(code, rest);
    i += length;
  }
  return rtl::String();
}

}  // namespace velmorra
