// Text files of the DOS run-time, read and written through a 128-byte buffer.
//
// Every operation records a failure in InOutRes and does nothing while an
// error is pending; the caller runs IOCheck after each statement.
//
// Reading: a string field takes the characters up to the line end or Ctrl-Z,
// at most its bound, and leaves the rest of the line; a line ends at CR LF, a
// lone CR or a lone LF; ReadLn skips past the line end; a number skips all
// bytes 0x00-0x20 first. The file ends where no characters remain or at the
// first Ctrl-Z.
// Writing: no blanks added, CR LF line ends, nothing after the last line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtl/bstring.h"
#include "rtl/dosfile.h"

namespace rtl {

inline constexpr std::size_t kTextBufferSize = 128;

enum class TextMode : std::uint8_t { Closed, Input, Output };

struct TextFile {
  String name;
  bool assigned = false;
  TextMode mode = TextMode::Closed;
  dos::Handle handle = dos::kNoHandle;
  unsigned char buffer[kTextBufferSize] = {};
  std::size_t pos = 0;  // next byte to read, or bytes waiting to be written
  std::size_t end = 0;  // bytes in the buffer (input)
};

void Assign(TextFile& f, const String& name);
void Reset(TextFile& f);    // open for reading
void Rewrite(TextFile& f);  // create or truncate for writing
void Close(TextFile& f);

// Reads a string field of at most `bound` characters into out.
void ReadField(TextFile& f, char* out, std::size_t bound, std::size_t& length);
template <std::size_t N>
void Read(TextFile& f, BString<N>& s) {
  char tmp[N];
  std::size_t length = 0;
  ReadField(f, tmp, N, length);
  s.assign(std::string_view(tmp, length));
}
std::int32_t ReadLongint(TextFile& f);
void ReadLn(TextFile& f);
bool Eof(TextFile& f);

void Write(TextFile& f, std::string_view text);
template <std::size_t N>
void Write(TextFile& f, const BString<N>& s) {
  Write(f, s.view());
}
void WriteLongint(TextFile& f, std::int32_t value);
void WriteLn(TextFile& f);

}  // namespace rtl
