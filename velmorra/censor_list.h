// The censor word list: three built-in words in Cuss 1 to 3, and in 4 to 10
// the first seven lines of censor.dat beside the program's own file, when
// there is one.
#pragma once

#include "rtl/bstring.h"

namespace velmorra {

// The word file's name: the program's directory with "censor.dat" after it.
rtl::String CensorFileName();

// The built-in words, 4 to 10 cleared, then ReadBadWords when the word file
// exists; 11 to 20 are left as they are.
void LoadCensorList();

// Reads the word file into Cuss 4 to 10 under the I/O check: at least one
// line, at most seven, each cut to 10 characters.
void ReadBadWords();

}  // namespace velmorra
