// The terminal's mode: raw keys for the run, and the mode found at the start
// given back at its end and around a stop of job control. The mode found is
// kept once, before raw mode starts, in plain storage, so that a signal
// handler can give it back.
#pragma once

namespace rtl::console::terminal_mode {

// Raw keys, as device::EnterRawMode describes them; the first call keeps the
// mode it found.
bool EnterRaw(int fd);
// The mode found, for good. Safe in a signal handler.
void Restore();

// Job control, safe in a signal handler. For a stop: the mode found at the
// start, kept for later. After it: raw keys again, as EnterRaw set them.
void ForStop();
void AfterStop();
// True when our process group owns the terminal (not started or put in the
// background), so its mode may be set without being stopped for it.
bool InForeground(int fd);

// Whether the driver turns a line feed written to fd into CR LF (OPOST and
// ONLCR).
bool NewlineReturns(int fd);

}  // namespace rtl::console::terminal_mode
