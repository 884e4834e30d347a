/*
 * Repeats the write until the text is out or the stream refuses it.
 */
#include "rtl/stdout_text.h"

#include <unistd.h>

#include <cerrno>

namespace rtl {

void WriteStdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    // Interrupted before any byte went out, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace rtl
