// The three standard descriptors at start-up. A program started with one of
// them closed would hand that number to the first file or watch it opens:
// with descriptor 0 closed, the lock wait's directory watch would become
// the keyboard.
#pragma once

namespace rtl {

// Before anything else is opened: a closed (or missing) standard input or
// standard error is opened on the null device (standard input then ends at
// once, as an empty pipe does). A closed standard output gets the null
// device opened for reading only, so its number is taken and every write to
// it still fails as on a closed handle: the console's first write ends the
// run with its run-time error before any file is touched.
void OpenClosedStandardDescriptors();

}  // namespace rtl
