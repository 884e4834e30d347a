/* The least a whole run of korvconv must do, as a static C program, for the
 * ratio of a run to the floor under it: read the twelve lines of
 * KORVELLA.CFG in the current directory, taking and dropping its lock file;
 * write the screen's text with one write(2) per line (the console is flushed
 * at the end of every write); set raw mode when standard input is a terminal;
 * read the sysop handle and the pause key; take the lock of KORVELLA.DAT,
 * write its thirteen lines to a temporary file, flush it, rename it over
 * KORVELLA.DAT and flush the directory, then drop the lock. No colours, no
 * cursor addressing, no checks of the values. Exit code 0, or 1 when a step
 * fails.
 *
 * Built with KORV_FLOOR_QUEUE (the queued floor of bench/contention.cpp),
 * each lock is taken in turn behind an flock(2) of the directory, held from
 * before the creation of the lock file to after its removal: the kernel's
 * own queue, the least a node costs when many take the same lock. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "file_work.h"

enum { kKeysMax = 256, kLineMax = 512 };

static const char *lineEnd = "\n";

static char keys[kKeysMax];
static size_t keysHeld;
static size_t keysTaken;

#ifdef KORV_FLOOR_QUEUE
/* The directory, open and locked while a lock file is taken and held. */
static int queue = -1;

static int WaitTurn(void) {
  queue = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return queue >= 0 && flock(queue, LOCK_EX) == 0 ? 0 : -1;
}

static int LeaveQueue(void) { return close(queue); }
#else
static int WaitTurn(void) { return 0; }
static int LeaveQueue(void) { return 0; }
#endif

/* A lock file: created exclusively beside the data file, removed after. */
static int Lock(const char *name) {
  if (WaitTurn() != 0) return -1;
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  return close(fd);
}

static int Unlock(const char *name) { return unlink(name) == 0 ? LeaveQueue() : -1; }

static int ReadOld(void) {
  if (Lock("KORVELLA.CFX") != 0 || ReadOldLines() != 0) return -1;
  return Unlock("KORVELLA.CFX");
}

/* One line of the screen, in one write. */
static int Say(const char *format, ...) {
  char line[kLineMax];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 2, format, args);
  va_end(args);
  if (n < 0) return -1;
  if ((size_t)n > sizeof line - 3) n = (int)(sizeof line - 3);
  size_t length = (size_t)n;
  memcpy(line + length, lineEnd, strlen(lineEnd));
  length += strlen(lineEnd);
  return write(1, line, length) == (ssize_t)length ? 0 : -1;
}

static int Prompt(const char *text_) {
  size_t length = strlen(text_);
  return write(1, text_, length) == (ssize_t)length ? 0 : -1;
}

/* The next typed byte; -1 at the end of the input. */
static int NextKey(void) {
  if (keysTaken == keysHeld) {
    ssize_t n = read(0, keys, sizeof keys);
    if (n <= 0) return -1;
    keysHeld = (size_t)n;
    keysTaken = 0;
  }
  return (unsigned char)keys[keysTaken++];
}

/* The handle as typed, up to Enter (CR on a terminal, LF from a pipe),
 * echoed in one write. */
static int ReadHandle(char *handle, size_t room) {
  size_t n = 0;
  for (int c; (c = NextKey()) >= 0 && c != '\r' && c != '\n';) {
    if (n + 1 < room) handle[n++] = (char)c;
  }
  handle[n] = '\0';
  return Say("%s", handle);
}

/* A line of the screen: its text, with the value of one old line (0-11),
 * the handle (kHandle) or none (kNone) in place of its %s. */
enum { kNone = -1, kHandle = -2 };
struct ShownLine {
  const char *format;
  int field;
};

static const struct ShownLine kStart[] = {
    {"", kNone},
    {"  Running Korvella v3.40 to v4.00 Config Conversion Utility.", kNone},
    {"  KORVCONV.EXE v1.00:  Release Date:  December 02nd, 2006.", kNone},
    {"", kNone},
    {"  KORVCONV reads your v3.40 KORVELLA.CFG, and uses it to", kNone},
    {"  create a new KORVELLA.DAT IGM Config file.", kNone},
    {"", kNone},
    {"  Searching now for a KORVELLA.CFG file to process.", kNone},
    {"     Looking in directory:  ./", kNone},
    {"     Searching for file:    ./KORVELLA.CFG", kNone},
    {"", kNone},
    {"  Located KORVELLA.CFG File. Processing old Config file now.", kNone},
    {"  Creating file:  ./KORVELLA.DAT", kNone},
};

static const struct ShownLine kQuestion[] = {
    {"", kNone},
    {"  There is ONE new configuration variable: Sysop Handle.", kNone},
    {"", kNone},
    {"  Max length is 20 spaces.  No LORD Color codes may be used.  ", kNone},
};

static const struct ShownLine kListing[] = {
    {"", kNone},
    {"", kNone},
    {"  FINISHED KORVELLA.CFG to KORVELLA.DAT conversion process.", kNone},
    {"  Content of the new Korvella config file is listed below: ", kNone},
    {"", kNone},
    {"  Lord Path:  %s", 1},
    {"  IGM Path:   %s", 11},
    {"  Your Sysop Handle:     %s", kHandle},
    {"  Your BBS Name:         %s", 0},
    {"", kNone},
    {"  Owner's LORD Name:     %s", 2},
    {"  Owner's Real Name:     %s", 3},
    {"  Owner's LORD Number:   %s", 4},
    {"  Owner's LORD Level:    %s", 10},
    {"  # of Robberies Today:  %s", 5},
    {"", kNone},
    {"  Vault Gold:            %s Gold.", 7},
    {"  Invested Gold:         %s Gold.", 6},
    {"  Vault Gems:            %s Gems.", 8},
    {"  Invested Gems:         %s Gems.", 9},
    {"", kNone},
    {" KORVCONV.EXE v1.00: Korvella config conversion for Linux terminals.", kNone},
    {"", kNone},
};

#define SAY_ALL(shown, handle) SayAll(shown, sizeof shown / sizeof shown[0], handle)

static int SayAll(const struct ShownLine *shown, size_t count, const char *handle) {
  for (size_t i = 0; i < count; ++i) {
    const int field = shown[i].field;
    const char *value = field == kHandle ? handle : field == kNone ? "" : oldLines[field];
    if (Say(shown[i].format, value) != 0) return -1;
  }
  return 0;
}

static int WriteNew(const char *data, size_t length) {
  if (Lock("KORVELLA.DAX") != 0 || ReplaceNew(data, length) != 0) return -1;
  return Unlock("KORVELLA.DAX");
}

static int Run(void) {
  char handle[kKeysMax];
  char out[kFileMax + kKeysMax + 64];
  if (SAY_ALL(kStart, "") != 0 || ReadOld() != 0 || SAY_ALL(kQuestion, "") != 0) return -1;
  if (Prompt("  Enter your Sysop Handle in LORD here:  ") != 0) return -1;
  if (ReadHandle(handle, sizeof handle) != 0) return -1;
  int length = FormatNew(out, sizeof out, handle);
  if (length < 0 || Say("") != 0 || WriteNew(out, (size_t)length) != 0) return -1;
  if (Say("    Verified creation of your new KORVELLA.DAT file.") != 0) return -1;
  if (Prompt("                                [ PAUSE ]") != 0) return -1;
  NextKey();
  return SAY_ALL(kListing, handle);
}

int main(void) {
  struct termios found;
  int terminal = tcgetattr(0, &found) == 0;
  if (terminal) {
    struct termios raw = found;
    cfmakeraw(&raw);
    if (tcsetattr(0, TCSAFLUSH, &raw) != 0) return 1;
    lineEnd = "\r\n";
  }
  int failed = Run() != 0;
  if (terminal && tcsetattr(0, TCSAFLUSH, &found) != 0) failed = 1;
  return failed;
}
