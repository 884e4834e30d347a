/* The file work of a conversion, shared by the two C programs a run of
 * korvconv is held against (baseline.c and floor.c): the twelve lines of
 * KORVELLA.CFG in, the thirteen of KORVELLA.DAT out through a temporary file
 * that is flushed, renamed over the old one (keeping its mode) and followed
 * by a flush of the directory. No checks of the values. */
#pragma once

#include <stddef.h>

enum { kOldLines = 12, kFileMax = 4096 };

/* The old file's lines, each without its line end (missing ones empty),
 * once ReadOldLines has read it. */
extern char *oldLines[kOldLines];

/* Reads KORVELLA.CFG of the current directory; 0, or -1 on a failure. */
int ReadOldLines(void);

/* The new file's text with the handle given; its length, or -1 when it does
 * not fit. */
int FormatNew(char *out, size_t room, const char *handle);

/* KORVELLA.DAT replaced by `data`; 0, or -1 on a failure. */
int ReplaceNew(const char *data, size_t length);
