#include "tests/win32/child_run.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace win32test {
namespace {

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// The child's end is inherited, ours is not.
Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Pipe p;
  if (!::CreatePipe(&p.read, &p.write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(childReads ? p.write : p.read, HANDLE_FLAG_INHERIT, 0);
  return p;
}

// A start that failed for a reason of the program or its directory (not
// there, not a program) fails the same way again; anything else (wine
// short of memory or of a process slot under load) is worth another try.
bool StartFailsForGood(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_DIRECTORY || error == ERROR_BAD_EXE_FORMAT;
}

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : std::string("no text");
  ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

constexpr int kStartAttempts = 3;

// CreateProcessW, again after a failure that may pass; the exception names
// the error of each attempt.
PROCESS_INFORMATION StartChild(const std::filesystem::path& program,
                               const std::filesystem::path& workingDir, STARTUPINFOW& start) {
  std::string errors;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    PROCESS_INFORMATION child{};
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW, nullptr, workingDir.c_str(), &start, &child)) {
      return child;
    }
    const DWORD error = ::GetLastError();
    errors += " [attempt " + std::to_string(attempt) + ": error " + std::to_string(error) + ", " +
              SystemMessage(error) + "]";
    if (StartFailsForGood(error)) break;
    ::Sleep(static_cast<DWORD>(200 * attempt));
  }
  throw std::runtime_error("CreateProcessW " + program.string() + errors);
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir) {
  const Pipe in = MakePipe(true);
  const Pipe out = MakePipe(false);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in.read;
  start.hStdOutput = out.write;
  start.hStdError = out.write;
  const PROCESS_INFORMATION child = StartChild(program, workingDir, start);
  ::CloseHandle(in.read);
  ::CloseHandle(out.write);
  // The input goes in on a thread of its own, so a child that writes much
  // before it reads cannot hold both sides up.
  std::thread feeder([&] {
    DWORD written = 0;
    ::WriteFile(in.write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    ::CloseHandle(in.write);
  });
  ChildResult result;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(out.read, buf, sizeof buf, &got, nullptr) && got > 0) result.output.append(buf, got);
  feeder.join();
  ::CloseHandle(out.read);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return result;
}

}  // namespace win32test
