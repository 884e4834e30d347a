#include "rtl/console/keyboard.h"

#include <array>
#include <cstddef>

#include "rtl/console/console_keys.h"
#include "rtl/console/console_device.h"

namespace rtl::console {
namespace {

int inputFd = device::kStandardInput;
bool fromTerminal = false;
bool atEnd = false;
// A file is read a block at a time, and what the run did not use is given
// back at its end; a pipe is read a byte at a time, as the shell's read
// does, since a byte taken from it is gone for the next reader.
bool seekable = false;

// Bytes of a file or pipe read but not yet taken as keys.
std::array<unsigned char, 256> piped{};
std::size_t pipedPos = 0;
std::size_t pipedLen = 0;
bool afterCr = false;  // an LF right after a CR belongs to the same Enter
unsigned char heldScan = 0;
bool scanHeld = false;

// Reads on: a block of a file, one byte of anything else. False when
// nothing came.
bool ReadPiped() {
  const long n = device::ReadSome(inputFd, piped.data(), seekable ? piped.size() : 1);
  if (n < 0) return false;
  if (n == 0) {
    atEnd = true;
    return false;
  }
  pipedPos = 0;
  pipedLen = static_cast<std::size_t>(n);
  return true;
}

// The LF of a CR LF is part of its Enter: it is taken with the CR where it
// has come already, so that the next reader does not find it first. From a
// pipe it is looked at without taking it; one that comes later is still
// passed over when the run reads on.
void TakeLineFeedOfCr() {
  if (pipedPos == pipedLen) {
    const bool mayRead = seekable || device::PeekWaitingByte(inputFd) == '\n';
    if (!mayRead || !ReadPiped()) return;
  }
  if (piped[pipedPos] == '\n') ++pipedPos;
  afterCr = false;
}

bool TakePiped(Key& key) {
  while (pipedPos < pipedLen) {
    const unsigned char byte = piped[pipedPos++];
    const bool lfOfCrLf = afterCr && byte == '\n';
    afterCr = byte == '\r';
    if (lfOfCrLf) continue;
    if (afterCr) TakeLineFeedOfCr();
    key = Key{(byte == '\n' || byte == '\r') ? kEnter : byte, 0, false};
    return true;
  }
  return false;
}

KeyRead NextPipedKey(Key& key) {
  for (;;) {
    if (TakePiped(key)) return KeyRead::Got;
    if (atEnd) return KeyRead::End;
    switch (device::WaitForInput(inputFd, -1)) {
      case device::Wait::Break: return KeyRead::Break;
      case device::Wait::TimedOut: break;
      case device::Wait::Ready: ReadPiped(); break;
      case device::Wait::TerminalChanged: return KeyRead::TerminalChanged;
    }
  }
}

}  // namespace

void KeyboardStart(int fd, bool terminal) {
  inputFd = fd;
  fromTerminal = terminal;
  atEnd = false;
  seekable = !terminal && device::InputIsSeekable(fd);
  pipedPos = 0;
  pipedLen = 0;
  afterCr = false;
  scanHeld = false;
  if (terminal) StartConsoleKeys(fd);
}

void KeyboardFinish() {
  if (seekable) device::GiveBackInput(inputFd, pipedLen - pipedPos);
  pipedPos = pipedLen;
}

KeyRead NextKey(Key& key) { return fromTerminal ? NextConsoleKey(key) : NextPipedKey(key); }

bool KeyWaiting() {
  if (fromTerminal) return ConsoleKeyWaiting();
  std::size_t pos = pipedPos;
  if (pos < pipedLen && afterCr && piped[pos] == '\n') ++pos;  // no key of its own
  return pos < pipedLen || (!atEnd && !seekable && device::InputWaiting(inputFd));
}

void DiscardKeys() {
  scanHeld = false;
  pipedPos = 0;
  pipedLen = 0;
  if (fromTerminal) {
    DiscardConsoleKeys();
  } else {
    device::DiscardTypedKeys(inputFd);
  }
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
