#include "rtl/textfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "rtl/ascii.h"
#include "rtl/decimal.h"
#include "rtl/runerror.h"
#include "rtl/static_storage.h"
#include "rtl/text_scan.h"

namespace rtl {
namespace {

constexpr std::size_t kWordMax = 32;

// The read-ahead of the first file that asks is static: a run reads one
// file at a time, and a small file then costs a page of it and nothing on
// the heap, whose blocks stay where the directory listings had them. Any
// other file's comes from the heap.
RTL_LARGE_STATIC unsigned char staticReadAhead[kReadAheadSize];
bool staticReadAheadTaken = false;

unsigned char* TakeReadAhead() {
  if (staticReadAheadTaken) return new (std::nothrow) unsigned char[kReadAheadSize];
  staticReadAheadTaken = true;
  return staticReadAhead;
}

// The file as a failure names it: as the open found it, else as named.
const String& NameOf(const TextFile& f) { return f.found.empty() ? f.name : f.found; }

// Records a failure of an operation on f, naming f's file as its cause.
void FailIn(const TextFile& f, dos::DosCode code) {
  if (code.failed()) {
    SetInOutRes(code, CauseInFile(NameOf(f)));
  } else {
    SetInOutRes(code);
  }
}

// The checks every operation starts with: nothing happens while an error is
// pending, and the file must be named and open the right way.
bool Usable(const TextFile& f, TextMode wanted) {
  if (InOutRes != 0) return false;
  dos::DosCode code;
  if (!f.assigned) {
    code = dos::kFileNotAssigned;
  } else if (f.mode == TextMode::Closed) {
    code = dos::kFileNotOpen;
  } else if (f.mode != wanted) {
    code = wanted == TextMode::Input ? dos::kFileNotOpenForInput : dos::kFileNotOpenForOutput;
  }
  FailIn(f, code);
  return code.ok();
}

// Where input is read to: the read-ahead, or the DOS buffer itself when
// there was no memory for it (the same bytes then come in smaller reads).
unsigned char* Input(TextFile& f) { return f.readAhead ? f.readAhead.get() : f.buffer; }
std::size_t InputSize(const TextFile& f) { return f.readAhead ? kReadAheadSize : kTextBufferSize; }

// Bytes waiting to be read, after a system read when none were; false at
// the end of the file or on a read error (which is then pending).
bool Fill(TextFile& f) {
  if (f.pos < f.end) return true;
  f.pos = f.end = 0;
  std::size_t got = 0;
  const dos::DosCode code = dos::Read(f.handle, Input(f), InputSize(f), got);
  if (code.failed()) {
    FailIn(f, code);
    return false;
  }
  f.end = got;
  return got != 0;
}

// The next character without taking it; false at the end of the file or on
// a read error (which is then pending).
bool Peek(TextFile& f, unsigned char& c) {
  if (!Fill(f)) return false;
  c = Input(f)[f.pos];
  return true;
}

const unsigned char* Waiting(TextFile& f) { return Input(f) + f.pos; }
std::size_t WaitingCount(const TextFile& f) { return f.end - f.pos; }

bool Replacing(const TextFile& f) {
  return dos::StateOf(f.replacement) != dos::ReplaceState::Idle;
}

// Writes what the buffer holds; the buffer is empty afterwards either way.
dos::DosCode Flush(TextFile& f) {
  const std::size_t n = f.pos;
  f.pos = 0;
  if (n == 0) return dos::kOk;
  return Replacing(f) ? dos::WriteReplacement(f.replacement, f.buffer, n)
                     : dos::Write(f.handle, f.buffer, n);
}

// A replacing file takes the name only when everything reached the disk.
dos::DosCode FinishReplacement(TextFile& f, dos::DosCode flushed) {
  if (flushed.failed()) {
    dos::AbandonReplace(f.replacement);
    return flushed;
  }
  return dos::CommitReplace(f.replacement);
}

void AbandonReplacement(TextFile& f) {
  FinishReplacement(f, dos::kDiskWriteError);
  f.handle = dos::kNoHandle;
  f.mode = TextMode::Closed;
  f.pos = f.end = 0;
}

// Flushes an output file and releases the handle: the first failure counts.
dos::DosCode Release(TextFile& f) {
  dos::DosCode code = f.mode == TextMode::Output ? Flush(f) : dos::kOk;
  if (Replacing(f)) {
    code = FinishReplacement(f, code);
  } else {
    const dos::DosCode closed = dos::Close(f.handle);
    if (code.ok()) code = closed;
  }
  f.handle = dos::kNoHandle;
  f.mode = TextMode::Closed;
  f.pos = f.end = 0;
  return code;
}

// The end shared by Reset and the Rewrites: the file is open in `mode` on
// `handle`, or the open's error is pending.
void TakeOpened(TextFile& f, dos::DosCode code, dos::Handle handle, TextMode mode) {
  if (code.failed()) {
    FailIn(f, code);
    return;
  }
  f.handle = handle;
  f.mode = mode;
  f.pos = f.end = 0;
  f.line = 1;
}

// The start shared by Reset and Rewrite: an open file is closed first.
bool ReadyToOpen(TextFile& f) {
  if (InOutRes != 0) return false;
  if (!f.assigned) {
    FailIn(f, dos::kFileNotAssigned);
    return false;
  }
  if (f.mode != TextMode::Closed) {
    if (const dos::DosCode code = Release(f); code.failed()) {
      FailIn(f, code);
      return false;
    }
  }
  return true;
}

// The number a word spells: an optional sign, then decimal digits within
// the signed 32-bit range, or '$' and hex digits forming a 32-bit pattern
// that the sign negates.
bool ParseNumber(const unsigned char* word, std::size_t n, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < n && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  std::uint64_t v = 0;
  if (i < n && word[i] == '$') {
    if (++i == n) return false;
    for (; i < n; ++i) {
      const int d = HexDigitValue(word[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<std::uint64_t>(d);
      if (v > 0xFFFFFFFFu) return false;
    }
    const auto pattern = static_cast<std::uint32_t>(v);
    value = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    return true;
  }
  if (i == n) return false;
  for (; i < n; ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(word[i] - '0');
    if (v > 2147483648u) return false;
  }
  if (!negative && v > 2147483647u) return false;
  value = static_cast<std::int32_t>(negative ? 0u - static_cast<std::uint32_t>(v)
                                             : static_cast<std::uint32_t>(v));
  return true;
}

// Whether a word has the form of a number (a sign, then decimal digits or
// '$' and hex digits), so that only its size can have failed it.
bool FormedAsNumber(const unsigned char* word, std::size_t n) {
  std::size_t i = (n > 0 && (word[0] == '+' || word[0] == '-')) ? 1 : 0;
  const bool hex = i < n && word[i] == '$';
  if (hex) ++i;
  if (i == n) return false;
  for (; i < n; ++i) {
    if (hex ? HexDigitValue(word[i]) < 0 : (word[i] < '0' || word[i] > '9')) return false;
  }
  return true;
}

// The cause of a word that is no number: the file, the line the word
// stands on, and the word.
ErrorCause NoNumberCause(const TextFile& f, const unsigned char* word, std::size_t n) {
  ErrorCause cause = CauseInFile(NameOf(f));
  cause.line = f.line;
  cause.value = std::string_view(reinterpret_cast<const char*>(word), n);
  cause.reason = FormedAsNumber(word, n) ? "is out of the 32-bit range" : "is not a number";
  return cause;
}

}  // namespace

void ReadAheadRelease::operator()(unsigned char* bytes) const {
  if (bytes == staticReadAhead) {
    staticReadAheadTaken = false;
  } else {
    delete[] bytes;
  }
}

void Assign(TextFile& f, const String& name) {
  f.name = name;
  f.found.clear();
  f.assigned = true;
  f.mode = TextMode::Closed;
  f.handle = dos::kNoHandle;
  f.pos = f.end = 0;
  f.replacement = dos::Replacement{};
  f.line = 1;
}

void Reset(TextFile& f) {
  if (!ReadyToOpen(f)) return;
  if (!f.readAhead) f.readAhead.reset(TakeReadAhead());
  dos::Handle h = dos::kNoHandle;
  const dos::DosCode code = dos::OpenRead(f.name, h, &f.found);
  TakeOpened(f, code, h, TextMode::Input);
}

void Rewrite(TextFile& f) {
  if (!ReadyToOpen(f)) return;
  dos::Handle h = dos::kNoHandle;
  f.found.clear();
  const dos::DosCode code = dos::Create(f.name, h);
  TakeOpened(f, code, h, TextMode::Output);
}

void RewriteReplacing(TextFile& f, dos::CommitCheck check) {
  if (!ReadyToOpen(f)) return;
  const dos::DosCode code = dos::BeginReplace(f.name, f.replacement, check);
  f.found = f.replacement.target;
  TakeOpened(f, code, f.replacement.handle, TextMode::Output);
}

void Close(TextFile& f) {
  if (InOutRes != 0) return;
  if (!f.assigned) {
    FailIn(f, dos::kFileNotAssigned);
    return;
  }
  if (f.mode == TextMode::Closed) {
    FailIn(f, dos::kFileNotOpen);
    return;
  }
  FailIn(f, Release(f));
}

void ReadField(TextFile& f, char* out, std::size_t bound, std::size_t& length) {
  length = 0;
  if (!Usable(f, TextMode::Input)) return;
  // A lone LF ends the field too (the mend for Linux-edited files).
  while (length < bound && Fill(f)) {
    const std::size_t room = std::min(bound - length, WaitingCount(f));
    const std::size_t run = FindLineStop(Waiting(f), room);
    std::memcpy(out + length, Waiting(f), run);
    length += run;
    f.pos += run;
    if (run < room) return;  // at the line's end
  }
}

void ReadLn(TextFile& f) {
  if (!Usable(f, TextMode::Input)) return;
  while (Fill(f)) {
    const std::size_t skipped = FindLineStop(Waiting(f), WaitingCount(f));
    f.pos += skipped;
    if (f.pos == f.end) continue;  // the line goes on in the next read
    const unsigned char stop = Input(f)[f.pos];
    if (stop == kCtrlZ) return;  // never consumed: the file ends there
    ++f.pos;
    ++f.line;
    if (unsigned char next = 0; stop == kCR && Peek(f, next) && next == kLF) ++f.pos;
    return;
  }
}

std::int32_t ReadLongint(TextFile& f) {
  if (!Usable(f, TextMode::Input)) return 0;
  unsigned char c = 0;
  // Blanks, control characters and line ends, up to a Ctrl-Z or the end.
  unsigned char before = 0;
  while (Fill(f)) {
    const std::size_t skipped = FindNumberStart(Waiting(f), WaitingCount(f));
    f.line += static_cast<std::uint32_t>(CountLineEnds(Waiting(f), skipped, before));
    if (skipped > 0) before = Waiting(f)[skipped - 1];
    f.pos += skipped;
    if (f.pos < f.end) break;
  }
  unsigned char word[kWordMax];
  std::size_t n = 0;
  while (n < kWordMax && Peek(f, c) && c > 0x20) {
    word[n++] = c;
    ++f.pos;
  }
  if (InOutRes != 0 || n == 0) return 0;  // a read error, or nothing left: 0
  std::int32_t value = 0;
  if (!ParseNumber(word, n, value)) {
    SetInOutRes(dos::kInvalidNumericFormat, NoNumberCause(f, word, n));
    return 0;
  }
  return value;
}

bool Eof(TextFile& f) {
  if (!Usable(f, TextMode::Input)) return true;
  unsigned char c = 0;
  return !Peek(f, c) || c == kCtrlZ;
}

void Write(TextFile& f, std::string_view text) {
  if (!Usable(f, TextMode::Output)) return;
  while (!text.empty()) {
    const std::size_t take = std::min(text.size(), kTextBufferSize - f.pos);
    std::memcpy(f.buffer + f.pos, text.data(), take);
    f.pos += take;
    text.remove_prefix(take);
    // A full block goes to the disk at once, so a full disk shows here.
    if (f.pos == kTextBufferSize) {
      if (const dos::DosCode code = Flush(f); code.failed()) {
        FailIn(f, code);
        // A replacement that cannot be completed leaves the earlier file.
        if (Replacing(f)) AbandonReplacement(f);
        return;
      }
    }
  }
}

void WriteLongint(TextFile& f, std::int32_t value) {
  const DecimalText text = Decimal(value);
  Write(f, text.view());
}

void WriteLn(TextFile& f) { Write(f, "\r\n"); }

}  // namespace rtl
