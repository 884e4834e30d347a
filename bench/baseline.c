/* The least a conversion must do on disk, for comparison with a whole run of
 * korvconv: read the twelve lines of KORVELLA.CFG in the current directory,
 * write the thirteen lines of KORVELLA.DAT to a temporary file beside it,
 * flush that to disk, rename it over KORVELLA.DAT (keeping an earlier file's
 * mode) and flush the directory. No screen, no locks, no checks of the
 * values. Exit code 0, or 1 when a step fails. */
#include "file_work.h"

int main(void) {
  char out[kFileMax + 64];
  if (ReadOldLines() != 0) return 1;
  int length = FormatNew(out, sizeof out, "SYSOP");
  if (length < 0) return 1;
  return ReplaceNew(out, (size_t)length) == 0 ? 0 : 1;
}
