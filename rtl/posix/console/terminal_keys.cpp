// The terminal's keys on POSIX: its bytes through the key decoder, read one
// at a time, so that what is typed after the last key the run uses stays at
// the terminal for the shell. A lone Esc, and a UTF-8 character left
// unfinished, are keys once no byte follows them for kEscTimeoutMs.
#include "rtl/console/terminal_keys.h"

#include <cstddef>

#include "rtl/console/tty.h"
#include "rtl/posix/console/key_decoder.h"

namespace rtl::console {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

int inputFd = tty::kInputFd;
bool atEnd = false;
KeyDecoder decoder;

void ReadMore() {
  unsigned char byte = 0;
  const long n = tty::ReadSome(inputFd, &byte, 1);
  if (n < 0) return;
  if (n == 0) {
    atEnd = true;
    decoder.Timeout();  // an Esc that was the last byte is a key
    return;
  }
  // Whether a character's other bytes came with it decides, in an 8-bit
  // set, whether they make one UTF-8 character.
  decoder.Feed(byte, byte >= kFirstNonAscii ? tty::BytesWaiting(inputFd) : 0);
}

}  // namespace

void StartTerminalKeys(int fd) {
  inputFd = fd;
  atEnd = false;
  decoder.Reset();
}

KeyRead NextTerminalKey(Key& key) {
  for (;;) {
    if (decoder.Pop(key)) return KeyRead::Got;
    if (atEnd) return KeyRead::End;
    switch (tty::WaitForInput(inputFd, decoder.WantsTimeout() ? kEscTimeoutMs : -1)) {
      case tty::Wait::Break: return KeyRead::Break;
      case tty::Wait::TimedOut: decoder.Timeout(); break;
      case tty::Wait::Ready: ReadMore(); break;
      case tty::Wait::TerminalChanged: return KeyRead::TerminalChanged;
    }
  }
}

bool TerminalKeyWaiting() { return decoder.Queued() > 0 || (!atEnd && tty::InputWaiting(inputFd)); }

void DiscardTerminalKeys() {
  decoder.Reset();
  tty::DiscardTypedKeys(inputFd);
}

}  // namespace rtl::console
