// The temporary file of a replacement, the same on every system: its name
// (".korvconv-" and 12 random letters and digits, ".tmp", beside the file
// it replaces), and the record the exit sequence reads to remove it if the
// run ends before the replacement is done.
#pragma once

#include <cstddef>
#include <string_view>

namespace rtl::dos {

inline constexpr std::size_t kTempSuffixLength = 12;

// Writes "<dir>.korvconv-<letters>.tmp" into out (size bytes), the letters
// chosen from the random bytes; false when it does not fit.
bool FormatTempName(std::string_view dir, const unsigned char (&random)[kTempSuffixLength],
                    char* out, std::size_t size);
// Whether a name is that of a replacement's temporary file.
bool IsTemporaryFileName(std::string_view name);

// Registers the removal with the exit sequence before a temporary file can
// exist: a registration that finds no room ends the run there, with nothing
// on disk. With no file tracked the removal does nothing.
void WatchForTemp();
// The temporary file now standing on disk: the exit sequence removes it.
void TrackTemp(const char* path);
// It took the name, or was removed: nothing is left to remove.
void ForgetTemp();

// Removes a file by name, at once and safely inside a signal handler (or
// the console's handler thread on Windows); each system has its own.
void RemoveFileNow(const char* path);

}  // namespace rtl::dos
