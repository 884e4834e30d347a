// The terminal's keys on POSIX: its bytes through the key decoder, read one
// at a time, so that what is typed after the last key the run uses stays at
// the terminal for the shell. A lone Esc, and a UTF-8 character left
// unfinished, are keys once no byte follows them for kEscTimeoutMs.
#include "rtl/console/console_keys.h"

#include <cstddef>

#include "rtl/console/console_device.h"
#include "rtl/posix/console/key_decoder.h"

namespace rtl::console {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

int inputFd = device::kStandardInput;
bool atEnd = false;
KeyDecoder decoder;

void ReadMore() {
  unsigned char byte = 0;
  const long n = device::ReadSome(inputFd, &byte, 1);
  if (n < 0) return;
  if (n == 0) {
    atEnd = true;
    decoder.Timeout();  // an Esc that was the last byte is a key
    return;
  }
  // Whether a character's other bytes came with it decides, in an 8-bit
  // set, whether they make one UTF-8 character.
  decoder.Feed(byte, byte >= kFirstNonAscii ? device::BytesWaiting(inputFd) : 0);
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

bool ConsoleKeyWaiting() { return decoder.Queued() > 0 || (!atEnd && device::InputWaiting(inputFd)); }

void DiscardConsoleKeys() {
  decoder.Reset();
  device::DiscardTypedKeys(inputFd);
}

}  // namespace rtl::console
