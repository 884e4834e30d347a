// The two options a Linux user tries first, --help (or -h) and --version,
// looked at before anything else starts: the console, the signal handlers
// and every file stay untouched, and every other command line runs the
// conversion.
#pragma once

#include <string_view>

namespace korvconv {

enum class InfoOption { None, Help, Version };

// Help or Version only when the sole argument is exactly "--help" or "-h",
// or "--version"; None for every other command line.
InfoOption InfoOptionOf(int argc, const char* const* argv);

// The usage text that --help prints.
std::string_view HelpText();

// Prints the text the command line asks for on plain standard output and
// returns true; returns false, printing nothing, when the run should go on.
bool HandleInfoOption(int argc, const char* const* argv, std::string_view version);

}  // namespace korvconv
