#include "rtl/console/keyboard.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "rtl/console/key_decoder.h"
#include "rtl/console/tty.h"

namespace rtl::console {
namespace {

int inputFd = tty::kInputFd;
bool fromTerminal = false;
bool atEnd = false;
KeyDecoder decoder;

// Bytes of a pipe read but not yet taken as keys.
std::array<unsigned char, 256> piped{};
std::size_t pipedPos = 0;
std::size_t pipedLen = 0;
bool afterCr = false;  // an LF right after a CR belongs to the same Enter
unsigned char heldScan = 0;
bool scanHeld = false;

bool TakePiped(Key& key) {
  while (pipedPos < pipedLen) {
    const unsigned char byte = piped[pipedPos++];
    const bool lfOfCrLf = afterCr && byte == '\n';
    afterCr = byte == '\r';
    if (lfOfCrLf) continue;
    key = Key{(byte == '\n' || byte == '\r') ? kEnter : byte, 0, false};
    return true;
  }
  return false;
}

bool TakeKey(Key& key) { return fromTerminal ? decoder.Pop(key) : TakePiped(key); }

void ReadMore() {
  std::array<unsigned char, 16> bytes{};
  unsigned char* target = fromTerminal ? bytes.data() : piped.data();
  // Each terminal byte can give two keys; read no more than the queue holds.
  const std::size_t want = fromTerminal ? std::min(bytes.size(), decoder.Room() / 2) : piped.size();
  const long n = tty::ReadSome(inputFd, target, want);
  if (n < 0) return;
  if (n == 0) {
    atEnd = true;
    decoder.Timeout();  // an Esc that was the last byte is a key
    return;
  }
  if (fromTerminal) {
    for (long i = 0; i < n; ++i) decoder.Feed(bytes[static_cast<std::size_t>(i)]);
  } else {
    pipedPos = 0;
    pipedLen = static_cast<std::size_t>(n);
  }
}

}  // namespace

void KeyboardStart(int fd, bool terminal) {
  inputFd = fd;
  fromTerminal = terminal;
  atEnd = false;
  decoder.Reset();
  pipedPos = 0;
  pipedLen = 0;
  afterCr = false;
  scanHeld = false;
}

bool KeyboardIsTerminal() { return fromTerminal; }

KeyRead NextKey(Key& key) {
  for (;;) {
    if (TakeKey(key)) return KeyRead::Got;
    if (atEnd) return KeyRead::End;
    const bool escWaits = fromTerminal && decoder.WantsTimeout();
    switch (tty::WaitForInput(inputFd, escWaits ? kEscTimeoutMs : -1)) {
      case tty::Wait::Break:
        return KeyRead::Break;
      case tty::Wait::TimedOut:
        decoder.Timeout();
        break;
      case tty::Wait::Ready:
        ReadMore();
        break;
      case tty::Wait::TerminalChanged:
        return KeyRead::TerminalChanged;
    }
  }
}

bool KeyWaiting() {
  if (fromTerminal) return decoder.Queued() > 0;
  std::size_t pos = pipedPos;
  if (pos < pipedLen && afterCr && piped[pos] == '\n') ++pos;  // no key of its own
  return pos < pipedLen;
}

void DiscardKeys() {
  scanHeld = false;
  decoder.Reset();
  pipedPos = 0;
  pipedLen = 0;
  tty::DiscardTypedKeys(inputFd);
}

void HoldScan(unsigned char scan) {
  heldScan = scan;
  scanHeld = true;
}

bool TakeHeldScan(unsigned char& scan) {
  if (!scanHeld) return false;
  scanHeld = false;
  scan = heldScan;
  return true;
}

}  // namespace rtl::console
