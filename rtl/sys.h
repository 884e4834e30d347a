// The fault seam under the run-time layer's system calls: one table of the
// operations it makes on files, directories and the console, kept alike on
// both systems.
//
// Each system's calls live on its own side (posix/sys.h, win32/sys.h); every
// wrapper there counts its call under one operation of this table, and a
// test can make the k-th call of an operation fail with a chosen error,
// reaching every call the program makes, the exclusive creation of a lock
// file included. A system that has no call for an operation leaves its count
// at 0.
#pragma once

namespace rtl::sys {

enum class Op : int {
  Open,        // opening a file for reading or writing, or creating one
  Read,
  Write,
  Fsync,       // flushing a file to the disk
  DirFsync,    // flushing a directory to the disk, so that a rename in it stays
  Close,
  Rename,      // a file taking another's name
  Unlink,      // removing a file
  Search,      // looking entries up: a directory listing, an entry's kind and attributes
  LockCreate,  // the exclusive creation of a lock file
  Attr,        // giving a file its owner, mode or attributes
  ReadLink,    // the program's own path
  Xattr,       // the extended attributes of a file: list, get, set, remove
  Truncate,    // cutting a file to a length
  Lock,        // a lock on an open file: a live run's mark on its temporary file, and its
               // test; the turn in a lock queue
  Watch,       // watching a directory for the lock file's going
  Console,     // the console's own input and output
  Count
};

const char* OpName(Op op);

// The k-th call (counted from 1 after the fault is set) of op fails with
// err, the system's own error code: an errno value on POSIX, a Windows
// error code on Windows. One fault at a time, and it fires once. A failing
// call does not reach the system: it only sets the error and returns the
// call's failure value.
void InjectFault(Op op, long k, int err);
// Removes the fault and the signal, forgets that the fault fired and sets
// every call count to 0.
void ClearFaults();
// True once the injected fault has made a call fail.
bool FaultFired();
// Calls of op since the last ClearFaults (or the start), failed ones included.
long CallCount(Op op);

// The k-th call (counted from 1 after it is set) of op first raises sig
// (std::raise), then goes on as usual: a signal at an exact step of a file
// operation. One at a time, beside the fault above; it fires once.
void InjectSignal(Op op, long k, int sig);

// Pauses each file write by this many milliseconds (signal tests); 0 for none.
// On POSIX a signal ends the pause early.
void SetWriteDelayMs(int ms);

}  // namespace rtl::sys
