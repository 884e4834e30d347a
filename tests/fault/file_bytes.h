// Whole files as byte strings, for the fault tests. Every descriptor is
// opened close-on-exec: programs are started from several threads at once,
// and a copy of a program still open for writing in another child could not
// be run (ETXTBSY).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace faulttool {

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);
std::optional<std::string> ReadFile(const std::string& path);  // nullopt when it cannot be read
void CopyFile(const std::string& from, const std::string& to, mode_t mode);

}  // namespace faulttool
