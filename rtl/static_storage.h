// Large arrays in static storage of which a run uses only the start (the
// screen's cells, what the terminal shows, the console's output buffer, a
// terminal's entry, a text file's read-ahead) are kept apart from the small
// variables and each starts on a page of its own: the small ones then share
// a few pages, and a large one costs only the pages a run writes to.
#pragma once

#if defined(__ELF__) && defined(__x86_64__)
// The zero-filled section x86-64 links after the ordinary one.
#define RTL_LARGE_STATIC __attribute__((section(".lbss"), aligned(4096)))
#else
#define RTL_LARGE_STATIC
#endif
