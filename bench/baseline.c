/* The least a conversion must do on disk, for comparison with a whole run of
 * korvconv: read the twelve lines of KORVELLA.CFG in the current directory,
 * write the thirteen lines of KORVELLA.DAT to a temporary file beside it,
 * flush that to disk, rename it over KORVELLA.DAT (keeping an earlier file's
 * mode) and flush the directory. No screen, no locks, no checks of the
 * values. Exit code 0, or 1 when a step fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kOldLines = 12, kFileMax = 4096 };

static char text[kFileMax];
static char *lines[kOldLines];

/* Splits the file's text at CR LF into its twelve lines; missing lines are
 * empty. */
static void SplitLines(size_t length) {
  static char empty[1];
  char *p = text;
  char *end = text + length;
  for (int i = 0; i < kOldLines; ++i) {
    char *cr = p < end ? memchr(p, '\r', (size_t)(end - p)) : NULL;
    if (p >= end) {
      lines[i] = empty;
      continue;
    }
    lines[i] = p;
    if (cr == NULL) cr = end;
    *cr = '\0';
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
}

static int ReadOld(void) {
  int fd = open("KORVELLA.CFG", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n < 0) return -1;
  SplitLines((size_t)n);
  return 0;
}

/* The new file's order: LordPath, IGMPath, the handle, BBS_Name, OwnerName,
 * RealName, OwnerNum, OwnerLevel, TimesRobbed, Gold, PGold, Gems, PGems. */
static int FormatNew(char *out, size_t room) {
  static const int kFromOld[] = {1, 11, -1, 0, 2, 3, 4, 10, 5, 7, 6, 8, 9};
  size_t used = 0;
  for (size_t i = 0; i < sizeof kFromOld / sizeof kFromOld[0]; ++i) {
    const char *field = kFromOld[i] < 0 ? "SYSOP" : lines[kFromOld[i]];
    int n = snprintf(out + used, room - used, "%s\r\n", field);
    if (n < 0 || (size_t)n >= room - used) return -1;
    used += (size_t)n;
  }
  return (int)used;
}

static int WriteNew(const char *data, size_t length) {
  char temp[] = ".baseline-XXXXXX";
  int fd = mkostemp(temp, O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat old;
  int ok = write(fd, data, length) == (ssize_t)length && fsync(fd) == 0;
  if (ok && stat("KORVELLA.DAT", &old) == 0) ok = fchmod(fd, old.st_mode & 07777) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp, "KORVELLA.DAT") != 0) {
    unlink(temp);
    return -1;
  }
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  ok = fsync(dir) == 0;
  close(dir);
  return ok ? 0 : -1;
}

int main(void) {
  char out[kFileMax + 64];
  if (ReadOld() != 0) return 1;
  int length = FormatNew(out, sizeof out);
  if (length < 0) return 1;
  return WriteNew(out, (size_t)length) == 0 ? 0 : 1;
}
