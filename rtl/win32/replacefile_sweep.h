// Removing the temporary files that runs killed outright left beside the
// file they were replacing, on Windows.
#pragma once

#include <string_view>

namespace rtl::dos {

// Removes, from the directory `dir` ("" for the current one), the files
// named like a replacement's temporary file. The caller holds the lock of
// the file being replaced, so no live run is writing one of them. Failures
// are passed over: what stays is only a leftover.
void RemoveStaleTemporaryFiles(std::string_view dir);

}  // namespace rtl::dos
