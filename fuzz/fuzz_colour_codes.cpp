// Colour-coded text of any bytes through Lord2KDC, KDC and the writer's other
// operations, on a screen model of any size from 1x1 up.
//
// Invariants: the translation equals the independent model and leaves no
// backtick; KDC hands back the translated text exactly when it holds no
// tilde, and the empty text otherwise; the cursor never leaves the window;
// no tilde is ever shown; SetColor sets the attribute its digits spell.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/reference_colour.h"
#include "fuzz/require.h"
#include "rtl/console/crt.h"
#include "rtl/console/screen.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "velmorra/colour_codes.h"
#include "velmorra/colour_writer.h"

namespace {

using fuzz::Require;
namespace screen = rtl::console;

constexpr int kMaxWidth = 100;
constexpr int kMaxHeight = 30;

void StartScreen(int width, int height) {
  rtl::InOutRes = 0;
  rtl::BreakPending = 0;
  rtl::crt::ConsoleSetup setup;
  setup.inFd = -1;
  setup.outFd = -1;
  setup.width = width;
  setup.height = height;
  rtl::crt::StartConsoleForTest(setup);
}

void RequireSaneScreen() {
  Require(screen::CursorX() >= 1 && screen::CursorX() <= screen::ScreenWidth(),
          "cursor column inside the window");
  Require(screen::CursorY() >= 1 && screen::CursorY() <= screen::ScreenHeight(),
          "cursor row inside the window");
  for (int y = 1; y <= screen::ScreenHeight(); ++y) {
    for (int x = 1; x <= screen::ScreenWidth(); ++x) {
      Require(screen::CellAt(x, y).ch != '~', "no tilde is ever shown");
    }
  }
}

// What Cwrite does, with KDC's result checked on the way.
void WriteCoded(const rtl::String& text, bool lineEnd) {
  const std::string translated =
      velmorra::UseLordColors ? fuzz::ReferenceLord2KDC(text.view()) : std::string(text.view());
  const rtl::String rest = velmorra::KDC(text);
  const bool holdsTilde = translated.find('~') != std::string::npos;
  Require(rest.view() == (holdsTilde ? std::string() : translated),
          "KDC returns the text without a tilde whole, else nothing");
  rtl::crt::WriteText(rest.view());
  if (lineEnd) rtl::crt::WriteLineEnd();
}

void CheckTranslation(const rtl::String& text) {
  const rtl::String translated = velmorra::Lord2KDC(text);
  Require(translated.view() == fuzz::ReferenceLord2KDC(text.view()),
          "Lord2KDC matches the forward model");
  Require(translated.view().find('`') == std::string_view::npos, "no backtick survives");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  StartScreen(in.ConsumeIntegralInRange(1, kMaxWidth), in.ConsumeIntegralInRange(1, kMaxHeight));
  velmorra::UseLordColors = in.ConsumeBool();
  try {
    while (in.remaining_bytes() > 0) {
      switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
        case 1: {
          const rtl::String text(in.ConsumeRandomLengthString(rtl::String::kCapacity));
          CheckTranslation(text);
          WriteCoded(text, in.ConsumeBool());
          break;
        }
        case 2:
          velmorra::Blank(in.ConsumeIntegralInRange<std::uint8_t>(0, 3));
          break;
        case 3: {
          const auto x = in.ConsumeIntegral<std::uint8_t>();
          velmorra::CwGotoXY(x, in.ConsumeIntegral<std::uint8_t>());
          break;
        }
        case 4: {
          const std::string digits = in.ConsumeBytesAsString(2);
          velmorra::SetColor(velmorra::Str2(digits));
          Require(rtl::crt::TextAttr() == fuzz::ReferenceAttribute(digits),
                  "SetColor sets the attribute its digits spell");
          break;
        }
      }
      RequireSaneScreen();
    }
  } catch (const rtl::RunError&) {
    Require(false, "the console never fails a write");
  }
  return 0;
}
