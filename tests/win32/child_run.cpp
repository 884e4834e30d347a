#include "tests/win32/child_run.h"

#include <windows.h>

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

// Everything the pipe brings until its writers are gone.
std::string ReadAll(HANDLE from) {
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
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

}  // namespace

ChildResult RunChild(const std::filesystem::path& program, const std::string& input,
                     const std::filesystem::path& workingDir, const std::vector<std::string>& args) {
  const Pipe in = MakePipe(true);
  const Pipe out = MakePipe(false);
  const Pipe err = MakePipe(false);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in.read;
  start.hStdOutput = out.write;
  start.hStdError = err.write;
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  for (const std::string& arg : args) commandLine += L" " + Quoted(arg);
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, workingDir.c_str(), &start, &child)) {
    throw std::runtime_error("CreateProcessW");
  }
  ::CloseHandle(in.read);
  ::CloseHandle(out.write);
  ::CloseHandle(err.write);
  // The input goes in on a thread of its own, so a child that writes much
  // before it reads cannot hold both sides up.
  std::thread feeder([&] {
    DWORD written = 0;
    ::WriteFile(in.write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    ::CloseHandle(in.write);
  });
  ChildResult result;
  std::thread errors([&] { result.error = ReadAll(err.read); });
  result.output = ReadAll(out.read);
  errors.join();
  feeder.join();
  ::CloseHandle(out.read);
  ::CloseHandle(err.read);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  return result;
}

}  // namespace win32test
