// Any bytes as keys: through the key decoder alone, and through the console's
// line input and ReadKey, as typed at a terminal or as piped in, on a window
// of any size from 1x1 up.
//
// Invariants: one byte gives the decoder at most four keys (the three bytes
// of a UTF-8 character it cuts short, and its own; the keyboard reads a
// byte at a time, each decoded before the next, so the queue never fills); a key
// without a character has character 0 and a scan code, any other key no scan
// code; a line holds at most 126 characters and no control character; Enter
// leaves the cursor at the start of a row; the cursor never leaves the window.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "rtl/console/crt.h"
#include "rtl/posix/console/key_decoder.h"
#include "rtl/console/line_input.h"
#include "rtl/console/screen.h"
#include "rtl/ctrlbreak.h"
#include "rtl/runerror.h"
#include "tests/console/console_fixture.h"

namespace {

using fuzz::Require;
namespace console = rtl::console;

constexpr int kMaxWidth = 100;
constexpr int kMaxHeight = 30;
constexpr std::size_t kMaxKeys = 60000;  // what a pipe takes without a reader

void RequireGoodKey(const console::Key& key) {
  if (key.extended) {
    Require(key.ch == 0 && key.scan != 0, "a key without a character has a scan code");
  } else {
    Require(key.scan == 0, "a character key has no scan code");
  }
}

void DecodeAlone(const std::vector<std::uint8_t>& bytes, const std::vector<bool>& pauses) {
  console::KeyDecoder decoder;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    decoder.Feed(bytes[i]);
    Require(decoder.Queued() <= 4, "one byte gives at most four keys");
    // A pause in typing: an Esc waiting alone, or a character left
    // unfinished, becomes keys.
    if (pauses[i] && decoder.WantsTimeout()) decoder.Timeout();
    console::Key key;
    while (decoder.Pop(key)) RequireGoodKey(key);
  }
}

void RequireCursorInWindow() {
  Require(console::CursorX() >= 1 && console::CursorX() <= console::ScreenWidth(),
          "cursor column inside the window");
  Require(console::CursorY() >= 1 && console::CursorY() <= console::ScreenHeight(),
          "cursor row inside the window");
}

void ReadOneLine() {
  rtl::String line;
  rtl::crt::ReadLine(line);
  Require(line.length() <= console::kMaxLineInput, "a line holds at most 126 characters");
  for (const char c : line.view()) {
    Require(static_cast<unsigned char>(c) >= 32, "control keys are never part of a line");
  }
  Require(console::CursorX() == 1, "Enter moves to the start of a row");
}

// Reads lines and single keys in the order the script's bits give, until
// the keys are used up and one more line has met the end of the input.
void TypeAtConsole(const std::vector<std::uint8_t>& bytes, bool terminal, int width, int height,
                   std::uint32_t script) {
  const console_test::PipedKeys keys(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  rtl::InOutRes = 0;
  rtl::BreakPending = 0;
  rtl::crt::ConsoleSetup setup;
  setup.inFd = keys.fd();
  setup.inIsTerminal = terminal;
  setup.outFd = -1;
  setup.width = width;
  setup.height = height;
  rtl::crt::StartConsoleForTest(setup);
  for (std::size_t step = 0; step <= bytes.size() + 1; ++step) {
    if ((script >> (step % 32)) & 1u) {
      rtl::crt::ReadKey();
    } else {
      ReadOneLine();
    }
    RequireCursorInWindow();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool terminal = in.ConsumeBool();
  const int width = in.ConsumeIntegralInRange(1, kMaxWidth);
  const int height = in.ConsumeIntegralInRange(1, kMaxHeight);
  const auto script = in.ConsumeIntegral<std::uint32_t>();
  const auto pauseMask = in.ConsumeIntegral<std::uint32_t>();
  std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
  if (bytes.size() > kMaxKeys) bytes.resize(kMaxKeys);
  std::vector<bool> pauses(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) pauses[i] = ((pauseMask >> (i % 32)) & 1u) != 0;

  DecodeAlone(bytes, pauses);
  try {
    TypeAtConsole(bytes, terminal, width, height, script);
  } catch (const rtl::RunError&) {
    Require(false, "reading keys never ends the run");
  }
  return 0;
}
