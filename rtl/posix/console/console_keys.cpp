// The terminal's keys on POSIX: its bytes through the key decoder. A lone
// Esc is a key once no byte follows it for kEscTimeoutMs.
#include "rtl/console/console_keys.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "rtl/console/console_device.h"
#include "rtl/posix/console/key_decoder.h"

namespace rtl::console {
namespace {

int inputFd = device::kStandardInput;
bool atEnd = false;
KeyDecoder decoder;

void ReadMore() {
  std::array<unsigned char, 16> bytes{};
  // Each byte can give two keys; read no more than the queue holds.
  const std::size_t want = std::min(bytes.size(), decoder.Room() / 2);
  const long n = device::ReadSome(inputFd, bytes.data(), want);
  if (n < 0) return;
  if (n == 0) {
    atEnd = true;
    decoder.Timeout();  // an Esc that was the last byte is a key
    return;
  }
  for (long i = 0; i < n; ++i) decoder.Feed(bytes[static_cast<std::size_t>(i)]);
}

}  // namespace

void StartConsoleKeys(int fd) {
  inputFd = fd;
  atEnd = false;
  decoder.Reset();
}

KeyRead NextConsoleKey(Key& key) {
  for (;;) {
    if (decoder.Pop(key)) return KeyRead::Got;
    if (atEnd) return KeyRead::End;
    switch (device::WaitForInput(inputFd, decoder.WantsTimeout() ? kEscTimeoutMs : -1)) {
      case device::Wait::Break: return KeyRead::Break;
      case device::Wait::TimedOut: decoder.Timeout(); break;
      case device::Wait::Ready: ReadMore(); break;
      case device::Wait::TerminalChanged: return KeyRead::TerminalChanged;
    }
  }
}

bool ConsoleKeyWaiting() { return decoder.Queued() > 0; }

void DiscardConsoleKeys() {
  decoder.Reset();
  device::DiscardTypedKeys(inputFd);
}

}  // namespace rtl::console
