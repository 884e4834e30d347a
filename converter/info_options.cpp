#include "converter/info_options.h"

#include "rtl/bstring.h"
#include "rtl/stdout_text.h"

namespace korvconv {
namespace {

constexpr std::string_view kHelpText =
    "Usage: korvconv [-C DIR | --directory=DIR]\n"
    "\n"
    "Converts the Korvella v3.40 configuration KORVELLA.CFG into the v4.00\n"
    "configuration KORVELLA.DAT, asking once for the sysop's handle in LORD.\n"
    "\n"
    "It works on the directory that holds its own file, not the current one:\n"
    "name the add-on's directory with -C, or copy korvconv into that directory,\n"
    "beside KORVELLA.CFG, and run that copy. A symbolic link does not count; it\n"
    "is resolved to the real file.\n"
    "\n"
    "KORVELLA.CFG is read and never changed. KORVELLA.DAT is written; an earlier\n"
    "one is replaced only once the new one is complete. KORVELLA.CFX and\n"
    "KORVELLA.DAX are lock files while the matching file is in use.\n"
    "\n"
    "Exit codes: 0 converted; 1 KORVELLA.CFG missing; 255 Ctrl-C; otherwise\n"
    "the run-time error number of the line \"Runtime error NNN at SSSS:OOOO.\"\n"
    "A line on standard error says which file, line or value was at fault.\n"
    "A -C without DIR ends with 2, a DIR that is no usable directory with 3,\n"
    "before any file is touched.\n"
    "\n"
    "  -C DIR, --directory=DIR\n"
    "             work on DIR as if korvconv were there; a relative DIR is\n"
    "             taken from the current directory\n"
    "  -h, --help show this text and exit\n"
    "  --version  show the version and exit\n"
    "Any other arguments are ignored. See korvconv(1).\n";

// The null test comes first because building a string_view from a null pointer is undefined. The
// whole word must match, so --help=1 does not.
bool IsExactly(const char* arg, std::string_view word) {
  return arg != nullptr && std::string_view(arg) == word;
}

}  // namespace

InfoOption InfoOptionOf(int argc, const char* const* argv) {
  if (argc != 2 || argv == nullptr) return InfoOption::None;
  if (IsExactly(argv[1], "--help") || IsExactly(argv[1], "-h")) return InfoOption::Help;
  if (IsExactly(argv[1], "--version")) return InfoOption::Version;
  return InfoOption::None;
}

std::string_view HelpText() { return kHelpText; }

bool HandleInfoOption(int argc, const char* const* argv, std::string_view version) {
  switch (InfoOptionOf(argc, argv)) {
    case InfoOption::None:
      return false;
    case InfoOption::Help:
      rtl::WriteStdout(kHelpText);
      return true;
    case InfoOption::Version: {
      // With Version as v1.00 the output is korvconv v1.00 and a line end.
      rtl::String line = "korvconv ";
      line.append(version);
      line.append("\n");
      rtl::WriteStdout(line.view());
      return true;
    }
  }
  return false;
}

}  // namespace korvconv
