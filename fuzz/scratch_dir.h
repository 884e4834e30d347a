// A private directory for the inputs that must be files, in memory where the
// system offers a tmpfs, removed with what it holds when the target exits.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// The directory, made on first use.
const std::string& ScratchDir();

// Puts bytes into the named file of the directory, replacing what it held.
void WriteScratchFile(const std::string& name, std::string_view bytes);

// Removes the named entry of the directory, if it is there.
void RemoveScratchFile(const std::string& name);
bool ScratchFileExists(const std::string& name);

}  // namespace fuzz
