// The first half of the run: banner, where the files are, and the search for
// the old configuration file.
#pragma once

#include "rtl/bstring.h"
#include "rtl/error_cause.h"

namespace korvconv {

// The directory part of a program path, with its trailing separator:
// everything up to and including the last one; empty when there is none.
rtl::String ProgramDirectory(const rtl::String& programPath);

// Sets Shop_Path, OldCFG_FN and NewCFG_FN from the program's own path. A
// directory too long for Shop_Path ends the run with error 3 (path not
// found) before any file is touched.
void DeriveFileNames(const rtl::String& programPath);

// Clears the screen, shows the banner and where the program looks, and
// searches for KORVELLA.CFG. Returns when it is found; otherwise shows why
// and ends the run with exit code 1. A program path too long for a string
// ends the run with error 3 before any file is touched.
void StartupAndDiscovery();

// What standard error says when KORVELLA.CFG is missing (OldCFG_FN): where
// to look, or that the directory named with -C lacks it; and when the
// program's directory cannot be named in the add-on's names.
rtl::ErrorCause MissingConfigCause();
rtl::ErrorCause DirectoryTooLongCause();

}  // namespace korvconv
