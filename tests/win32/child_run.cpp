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
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW, nullptr, workingDir.c_str(), &start, &child)) {
    throw std::runtime_error("CreateProcessW");
  }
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
