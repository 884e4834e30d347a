// The second half of the run: read, carry over, ask, write, verify, list.
#pragma once

#include "rtl/bstring.h"

namespace korvconv {

// The answer rules of the handle prompt: one blank clears the handle, Enter
// alone keeps `before`, anything else is taken whole in capitals.
rtl::String SysopHandleFromAnswer(const rtl::String& answer, const rtl::String& before);

// Asks for the sysop's handle on the console.
rtl::String ASK_SYSOP_HANDLE(rtl::String before);

// Copies every old field, unchanged, into TNewCFG.
void CarryOverOldFields();

// Reads KORVELLA.CFG, asks, writes and verifies KORVELLA.DAT, pauses and
// lists the new configuration.
void ConvertAndReport();

}  // namespace korvconv
