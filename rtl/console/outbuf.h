// The bytes a renderer has made and not yet sent. They go out in one write
// when the console is flushed (the end of a library call, before a wait, at
// exit), so a remote terminal gets a packet per call, not one per character.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/doserror.h"

namespace rtl::console {

void OutStart(int fd);
void OutAppend(std::string_view bytes);
void OutAppendByte(char byte);
// The bytes that show a code page 437 byte in the terminal's set.
void OutAppendGlyph(unsigned char byte);
// Sends what is buffered; kOk, or the DOS code of a failed write. A write
// that fails when the buffer fills up is kept and reported by the next
// OutSend.
dos::DosCode OutSend();
// What is buffered and not sent yet; and forgetting it.
std::string_view OutPending();
void OutDiscard();

}  // namespace rtl::console
