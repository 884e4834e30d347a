// Whole files as byte strings, for the fault tests. No file is ever open in
// a way a child could take over: programs are started from several threads
// at once, and a copy of a program still open for writing in another child
// could not be run (ETXTBSY), as a file held open by another child could
// not be replaced on Windows. Each system opens its files its own way.
#pragma once

#include <optional>
#include <string>

namespace faulttool {

// The mode on POSIX; on Windows only its owner's write bit counts (without
// it the file is read-only).
void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
std::optional<std::string> ReadFile(const std::string& path);  // nullopt when it cannot be read
void CopyFile(const std::string& from, const std::string& to, unsigned mode);

}  // namespace faulttool
