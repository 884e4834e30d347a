// Moving a configuration record between memory and its file, each file under
// its lock file.
#pragma once

namespace korvconv {

// Reads KORVELLA.CFG (OldCFG_FN) into TOldCFG.
void OLD_READ_CONFIG();
// Writes TNewCFG as KORVELLA.DAT (NewCFG_FN), replacing an earlier file only
// once the new one is complete on disk.
void WRITE_CONFIG_FILE();

}  // namespace korvconv
