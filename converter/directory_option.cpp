#include "converter/directory_option.h"

#include <string_view>

#include "converter/program_state.h"
#include "rtl/bstring.h"
#include "rtl/diagnostic.h"
#include "rtl/named_directory.h"
#include "rtl/progpath.h"

namespace korvconv {
namespace {

constexpr std::string_view kLongOption = "--directory";

bool directoryNamed = false;

struct Step {
  enum class Kind { End, Directory, MissingArgument } kind = Kind::End;
  const char* option = nullptr;     // the option as it was spelt
  const char* directory = nullptr;  // its DIR
};

// The next directory option from argv[at] on; `at` moves past it. An
// empty DIR names no directory, as a missing one does not.
Step NextDirectoryOption(int argc, const char* const* argv, int& at) {
  for (; at < argc && argv[at] != nullptr; ++at) {
    const char* arg = argv[at];
    const std::string_view word(arg);
    if (word == "--") break;
    Step step{Step::Kind::Directory, arg, nullptr};
    if (word == "-C" || word == kLongOption) {
      ++at;
      if (at < argc) step.directory = argv[at];
    } else if (word.starts_with("--directory=")) {
      step.option = "--directory";
      step.directory = arg + kLongOption.size() + 1;
    } else if (word.starts_with("-C")) {
      step.option = "-C";
      step.directory = arg + 2;
    } else {
      continue;
    }
    ++at;
    if (step.directory == nullptr || step.directory[0] == '\0') step.kind = Step::Kind::MissingArgument;
    return step;
  }
  at = argc;
  return {};
}

void Refuse(std::string_view file, std::string_view reason) {
  rtl::DiagnosticParts parts;
  parts.file = file;
  parts.reason = reason;
  rtl::WriteDiagnostic(kProgramName, parts);
}

void RefuseUsage(const char* option) {
  rtl::DiagnosticParts parts;
  const rtl::String reason = rtl::String("option ") + option + " needs a directory";
  parts.reason = reason.view();
  rtl::WriteDiagnostic(kProgramName, parts);
  rtl::WriteErrorLine(kUsageLine);
}

// Why a directory cannot be worked on; empty when it can.
std::string_view WhyUnusable(const rtl::NamedDirectory& found) {
  switch (found.look) {
    case rtl::DirectoryLook::Found:
      // The add-on's names are built on Shop_Path; a cut-off directory
      // would name another one.
      if (found.path.length() <= decltype(Shop_Path)::kCapacity) return {};
      [[fallthrough]];
    case rtl::DirectoryLook::TooLong:
      return "too long: the add-on's names take a directory of at most 128 characters, "
             "its final separator included";
    case rtl::DirectoryLook::Missing: return "no such directory";
    case rtl::DirectoryLook::NotADirectory: return "not a directory";
    case rtl::DirectoryLook::Unnameable: return "a character of its name has no place in code page 437";
    case rtl::DirectoryLook::Refused: return rtl::MeaningOf(found.code.value);
    case rtl::DirectoryLook::UnsafeLink: return found.refusal.reason;
  }
  return "no such directory";
}

}  // namespace

bool TakeDirectoryOption(int argc, const char* const* argv, int& exitCode) {
  // A usage fault anywhere on the line comes first: nothing is looked at.
  int at = 1;
  for (Step step = NextDirectoryOption(argc, argv, at); step.kind != Step::Kind::End;
       step = NextDirectoryOption(argc, argv, at)) {
    if (step.kind == Step::Kind::MissingArgument) {
      RefuseUsage(step.option);
      exitCode = kUsageExitCode;
      return false;
    }
  }
  rtl::String directory;
  bool given = false;
  at = 1;
  for (Step step = NextDirectoryOption(argc, argv, at); step.kind != Step::Kind::End;
       step = NextDirectoryOption(argc, argv, at)) {
    const rtl::NamedDirectory found = rtl::ResolveDirectory(step.directory, directory);
    if (found.look == rtl::DirectoryLook::UnsafeLink) {
      // The line names the link that was not followed, and its owner.
      rtl::WriteDiagnostic(kProgramName, rtl::PartsOf(found.refusal, 0));
      exitCode = kNoDirectoryExitCode;
      return false;
    }
    if (const std::string_view why = WhyUnusable(found); !why.empty()) {
      Refuse(step.directory, why);
      exitCode = kNoDirectoryExitCode;
      return false;
    }
    directory = found.path;
    given = true;
  }
  if (given) rtl::PlaceProgramIn(directory);
  directoryNamed = given;
  return true;
}

bool DirectoryNamed() { return directoryNamed; }

}  // namespace korvconv
