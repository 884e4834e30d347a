// A real process slowed down or failed at one system call by strace's own
// injection (-e inject=...), for the cases that need the product binary
// itself rather than the fault seam of korvconv-fault.
#pragma once

#include <string>
#include <vector>

namespace faulttool {

// The words that run a program under strace with `injection`, as strace
// takes it after "inject=" ("fsync:delay_enter=6s:when=1",
// "fsync:error=EIO"); the program and its arguments follow them.
std::vector<std::string> StraceInjecting(const std::string& injection);

// The environment a traced program needs: the leak check of a sanitized
// build stops the world with ptrace, which a traced process cannot do.
inline constexpr const char* kTracedEnvironment = "ASAN_OPTIONS=detect_leaks=0";

// Whether strace can trace and inject here; `why` says what stops it.
bool StraceCanInject(const std::string& injection, std::string& why);

}  // namespace faulttool
