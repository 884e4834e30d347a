#include "tests/win32/child_run.h"

#include <windows.h>

#include <mutex>
#include <stdexcept>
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

std::string ReadToEnd(HANDLE from) {
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  return text;
}

struct Started {
  PROCESS_INFORMATION process{};
  HANDLE in = nullptr;   // our ends
  HANDLE out = nullptr;
  HANDLE err = nullptr;  // nullptr: standard error goes with the output
};

// The pipes a child inherits exist only while no other thread starts a
// child, which would take them over too and keep them open.
std::mutex starting;

Started Start(const std::filesystem::path& program, const std::filesystem::path& workingDir,
              bool errorApart, const std::vector<std::string>& env) {
  const std::lock_guard<std::mutex> one(starting);
  const Pipe in = MakePipe(true);
  const Pipe out = MakePipe(false);
  const Pipe err = errorApart ? MakePipe(false) : Pipe{};
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in.read;
  start.hStdOutput = out.write;
  start.hStdError = errorApart ? err.write : out.write;
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  std::wstring environment = EnvironmentWith(env);
  Started started;
  const BOOL made = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                     environment.data(), workingDir.c_str(), &start,
                                     &started.process);
  for (const HANDLE childEnd : {in.read, out.write, err.write}) {
    if (childEnd != nullptr) ::CloseHandle(childEnd);
  }
  if (!made) throw std::runtime_error("CreateProcessW");
  started = Started{started.process, in.write, out.read, err.read};
  return started;
}

// Feeds the input, collects both outputs, waits up to timeoutMs (INFINITE:
// for ever) for the end; exit code -1 when it had to be ended.
testsupport::RunResult Finish(Started& started, const std::string& input, DWORD timeoutMs) {
  testsupport::RunResult result;
  // Each stream on a thread of its own, so a child that writes much before
  // it reads, or fills one pipe, cannot hold the others up.
  std::thread feeder([&] {
    DWORD written = 0;
    ::WriteFile(started.in, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    ::CloseHandle(started.in);
  });
  std::thread errors([&] {
    if (started.err != nullptr) result.err = ReadToEnd(started.err);
  });
  std::thread output([&] { result.out = ReadToEnd(started.out); });
  if (::WaitForSingleObject(started.process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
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
    if (h != nullptr) ::CloseHandle(h);
  }
  return result;
}

}  // namespace

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir) {
  Started started = Start(program, workingDir, false, {});
  const testsupport::RunResult run = Finish(started, input, INFINITE);
  return ChildResult{run.exitCode, run.out};
}

testsupport::RunResult RunChildApart(const std::filesystem::path& program, const std::string& input,
                                     const std::filesystem::path& workingDir,
                                     const std::vector<std::string>& env, int timeoutMs) {
  Started started = Start(program, workingDir, true, env);
  return Finish(started, input, static_cast<DWORD>(timeoutMs));
}

}  // namespace win32test
