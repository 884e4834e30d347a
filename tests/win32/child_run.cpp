#include "tests/win32/child_run.h"

#include <windows.h>

#include <cwchar>
#include <mutex>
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

// Everything the pipe brings until its writers are gone; `ready` is set once
// it holds `readyWhen`.
std::string ReadAll(HANDLE from, HANDLE ready = nullptr, const std::string& readyWhen = {}) {
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) {
    text.append(buf, got);
    if (ready != nullptr && text.find(readyWhen) != std::string::npos) ::SetEvent(ready);
  }
  return text;
}

// An argument as the C run-time's parser takes it back: in quotes, with the
// backslashes before the closing quote doubled (a quote inside is not
// needed here).
std::wstring Quoted(const std::string& arg) {
  std::wstring text = std::filesystem::path(arg).wstring();
  std::size_t trailing = 0;
  while (trailing < text.size() && text[text.size() - 1 - trailing] == L'\\') ++trailing;
  return L"\"" + text + std::wstring(trailing, L'\\') + L"\"";
}

// This process's environment with `added` after it, as CreateProcessW takes
// it: NUL-ended strings, one more NUL at the end.
std::wstring EnvironmentWith(const std::vector<std::string>& added) {
  std::wstring block;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      block.append(entry).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(own);
  }
  for (const std::string& entry : added) {
    block.append(std::filesystem::path(entry).wstring()).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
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

struct Started {
  PROCESS_INFORMATION process{};
  HANDLE in = nullptr;  // our ends
  HANDLE out = nullptr;
  HANDLE err = nullptr;
};

// The pipes a child inherits exist only while no other thread starts a
// child, which would take them over too and keep them open.
std::mutex starting;

Started Start(const std::filesystem::path& program, const std::filesystem::path& workingDir,
              const ChildRun& how) {
  const std::lock_guard<std::mutex> one(starting);
  const Pipe in = how.sharedInput != nullptr ? Pipe{static_cast<HANDLE>(how.sharedInput), nullptr}
                                            : MakePipe(true);
  const Pipe out = MakePipe(false);
  const Pipe err = MakePipe(false);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in.read;
  start.hStdOutput = out.write;
  start.hStdError = err.write;
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  for (const std::string& arg : how.args) commandLine += L" " + Quoted(arg);
  std::wstring environment = EnvironmentWith(how.env);
  Started started{{}, in.write, out.read, err.read};
  // Tried again after a failure that may pass; the exception names the
  // error of each attempt.
  std::string errors;
  BOOL made = FALSE;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    made = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                            CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                            workingDir.c_str(), &start, &started.process);
    if (made) break;
    const DWORD error = ::GetLastError();
    errors += " [attempt " + std::to_string(attempt) + ": error " + std::to_string(error) + ", " +
              SystemMessage(error) + "]";
    if (StartFailsForGood(error)) break;
    ::Sleep(static_cast<DWORD>(200 * attempt));
  }
  for (const HANDLE childEnd : {out.write, err.write}) ::CloseHandle(childEnd);
  if (how.sharedInput == nullptr) ::CloseHandle(in.read);
  if (!made) throw std::runtime_error("CreateProcessW " + program.string() + errors);
  return started;
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir, const std::vector<std::string>& args) {
  return RunChild(program, input, workingDir, ChildRun{args, {}, -1});
}

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir, const ChildRun& how) {
  Started started = Start(program, workingDir, how);
  // Each stream on a thread of its own, so a child that writes much before
  // it reads, or fills one pipe, cannot hold the others up.
  ChildResult result;
  std::thread feeder([&] {
    if (started.in == nullptr) return;
    if (how.go != nullptr) ::WaitForSingleObject(how.go, INFINITE);
    DWORD written = 0;
    ::WriteFile(started.in, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    ::CloseHandle(started.in);
  });
  std::thread errors([&] { result.error = ReadAll(started.err); });
  std::thread output([&] { result.output = ReadAll(started.out, how.ready, how.readyWhen); });
  const DWORD limit = how.timeoutMs < 0 ? INFINITE : static_cast<DWORD>(how.timeoutMs);
  if (::WaitForSingleObject(started.process.hProcess, limit) != WAIT_OBJECT_0) {
    ::TerminateProcess(started.process.hProcess, static_cast<UINT>(-1));
    ::WaitForSingleObject(started.process.hProcess, INFINITE);
  }
  output.join();
  errors.join();
  feeder.join();
  DWORD code = 0;
  ::GetExitCodeProcess(started.process.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  for (const HANDLE h : {started.out, started.err, started.process.hThread,
                         started.process.hProcess}) {
    ::CloseHandle(h);
  }
  return result;
}

}  // namespace win32test
