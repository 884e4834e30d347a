/*
 * Turns the old config into its replacement through static storage. ReadOldLines fills text and
 * cuts it in place, leaving oldLines pointing into it, so it must succeed before FormatNew picks
 * fields. ReplaceNew then puts the formatted bytes on disk.
 */
#define _GNU_SOURCE
#include "file_work.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char text[kFileMax];
char *oldLines[kOldLines];

/* Splits the file's text at CR LF into its twelve lines. */
static void SplitLines(size_t length) {
  static char empty[1];
  char *p = text;
  char *end = text + length;
  for (int i = 0; i < kOldLines; ++i) {
    if (p >= end) {
      oldLines[i] = empty;
      continue;
    }
    char *cr = memchr(p, '\r', (size_t)(end - p));
    oldLines[i] = p;
    /* The last line may lack a CR: its NUL then goes to text[length], the byte ReadOldLines keeps
       free, and p passes end, so later lines are empty. */
    if (cr == NULL) cr = end;
    *cr = '\0';
    p = cr + 1;
    if (p < end && *p == '\n') ++p;
  }
}

int ReadOldLines(void) {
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
int FormatNew(char *out, size_t room, const char *handle) {
  static const int kFromOld[] = {1, 11, -1, 0, 2, 3, 4, 10, 5, 7, 6, 8, 9};
  size_t used = 0;
  for (size_t i = 0; i < sizeof kFromOld / sizeof kFromOld[0]; ++i) {
    const char *field = kFromOld[i] < 0 ? handle : oldLines[kFromOld[i]];
    int n = snprintf(out + used, room - used, "%s\r\n", field);
    /* snprintf returns the full length without the NUL, so n equal to the room left already means
       a cut. */
    if (n < 0 || (size_t)n >= room - used) return -1;
    used += (size_t)n;
  }
  return (int)used;
}

int ReplaceNew(const char *data, size_t length) {
  char temp[] = ".korvella-XXXXXX";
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
  /* The rename is sure to last only after this flush; a -1 from here on comes with the new file in
     place. */
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  ok = fsync(dir) == 0;
  close(dir);
  return ok ? 0 : -1;
}
