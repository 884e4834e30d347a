// Text files of the DOS run-time, read and written through a 128-byte buffer.
//
// Every operation records a failure in InOutRes and does nothing while an
// error is pending; the caller runs IOCheck after each statement. A file never
// assigned gives 102, a closed one 103, reading a file open for output 104,
// writing one open for input 105.
//
// Reading: a string field takes the characters up to the line end or Ctrl-Z,
// at most its bound, and leaves the rest of the line; a line ends at CR LF, a
// lone CR or a lone LF; ReadLn skips past the line end; a number skips all
// bytes 0x00-0x20 first. The file ends where no characters remain or at the
// first Ctrl-Z.
// Writing: no blanks added, CR LF line ends, nothing after the last line; a
// full 128-byte block is written at once, the rest at the close, so a full
// disk shows as 101 at the write that fills the block or at the close.
// Reading gives what reading through the 128-byte buffer gives, from system
// reads of 64 KB: time linear in the file's size, and no memory beyond that
// read-ahead, whatever the length of a line.
// A failure's cause names the file as it was found (its own spelling); a
// word that is no number also names its line and the word itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rtl/bstring.h"
#include "rtl/dosfile.h"
#include "rtl/replacefile.h"

namespace rtl {

inline constexpr std::size_t kTextBufferSize = 128;
// What one system read of an input file asks for.
inline constexpr std::size_t kReadAheadSize = 64 * 1024;

enum class TextMode : std::uint8_t { Closed, Input, Output };

// Gives a file's read-ahead back where it came from.
struct ReadAheadRelease {
  void operator()(unsigned char* bytes) const;
};

struct TextFile {
  String name;
  // The name the last open found the file under, its own spelling (the
  // earlier file's a replacement takes over): what a failure names.
  String found;
  bool assigned = false;
  TextMode mode = TextMode::Closed;
  dos::Handle handle = dos::kNoHandle;
  // Output: the block being filled. Input: the bytes of the last system
  // read, when the read-ahead could not be had.
  unsigned char buffer[kTextBufferSize] = {};
  // Input: the bytes of the last system read, from the first Reset on.
  std::unique_ptr<unsigned char[], ReadAheadRelease> readAhead;
  std::size_t pos = 0;  // next byte to read, or bytes waiting to be written
  std::size_t end = 0;  // bytes read and waiting (input)
  // Output that replaces the named file at the close, while it is not Idle.
  dos::Replacement replacement{};
  // The line the next read starts on, counted from 1 as line ends are passed.
  std::uint32_t line = 1;
};

// Names the file (the whole name goes to the system); the file is closed.
void Assign(TextFile& f, const String& name);
void Reset(TextFile& f);    // open for reading; an open file is closed first
void Rewrite(TextFile& f);  // create or truncate for writing; likewise
void Close(TextFile& f);    // writes what is buffered, then closes
// Like Rewrite, but the named file is replaced only by the close, once the
// new contents are complete on disk; until then an earlier file stands.
// `check`, when given, is asked right before the new file takes the name.
void RewriteReplacing(TextFile& f, dos::CommitCheck check = nullptr);

// Reads a string field of at most `bound` characters into out.
void ReadField(TextFile& f, char* out, std::size_t bound, std::size_t& length);
template <std::size_t N>
void Read(TextFile& f, BString<N>& s) {
  char tmp[N];
  std::size_t length = 0;
  ReadField(f, tmp, N, length);
  s.assign(std::string_view(tmp, length));
}
// Reads a number: skips 0x00-0x20 up to a Ctrl-Z or the end (0, no error,
// when nothing is left), takes a word of up to 32 characters above 0x20 and
// gives its value, or 106. Whatever follows the word stays for ReadLn.
std::int32_t ReadLongint(TextFile& f);
// Skips up to and including the next line end (CR LF, CR or LF); stops
// before a Ctrl-Z.
void ReadLn(TextFile& f);
// True when no character is left or the next is Ctrl-Z; also true when the
// file cannot be read (the error is then pending).
bool Eof(TextFile& f);

void Write(TextFile& f, std::string_view text);
template <std::size_t N>
void Write(TextFile& f, const BString<N>& s) {
  Write(f, s.view());
}
void WriteLongint(TextFile& f, std::int32_t value);
void WriteLn(TextFile& f);

}  // namespace rtl
