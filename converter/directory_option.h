// -C DIR, -CDIR, --directory=DIR and --directory DIR, as make, tar and git
// spell them: the run works on DIR as if the program's file were there.
// Looked at before anything else starts, like --help: a command line that
// cannot be followed ends with one line on standard error, touching no
// file and drawing no screen. Without the option nothing changes.
#pragma once

namespace korvconv {

// Exit codes of a command line that cannot be followed.
inline constexpr int kUsageExitCode = 2;       // -C or --directory without a directory
inline constexpr int kNoDirectoryExitCode = 3;  // a DIR that is no usable directory (path not found)

// The usage line, as --help begins.
inline constexpr const char* kUsageLine = "Usage: korvconv [-C DIR | --directory=DIR]";

// Takes the directory options of the command line: each DIR is resolved
// (a relative one from the current directory, or from the DIR before it)
// and the last becomes the program's directory. Returns true when the run
// goes on; false, with exitCode set and the reason on standard error,
// when it cannot. Arguments that are no such option are ignored, and
// nothing after "--" is one.
bool TakeDirectoryOption(int argc, const char* const* argv, int& exitCode);

// True when the command line named the directory the run works on.
bool DirectoryNamed();

}  // namespace korvconv
