// The settings of korvconv-fault, the test build of the converter whose file
// operations can be made to fail: which call fails and how, and the line it
// leaves on standard error about what happened. The same on both systems;
// each names its own error codes and signals.
//
//   KORV_FAULT="write:3:ENOSPC"   the 3rd write fails with ENOSPC
//                                 (on Windows "write:3:ERROR_DISK_FULL")
//   KORV_SIGNAL="fsync:1:SIGTERM" the 1st fsync raises SIGTERM first (POSIX)
//   KORV_WRITE_DELAY_MS=200       every file write pauses this long first
//
// At the end of the run it writes one line to standard error:
//   korvconv-fault: fired=1 open=6 read=3 write=2 fsync=2 close=9 ...
// with the calls of every operation of the file services.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "rtl/sys.h"

namespace faulttool {

inline constexpr std::size_t kOps = static_cast<std::size_t>(rtl::sys::Op::Count);

struct FaultSetting {
  rtl::sys::Op op = rtl::sys::Op::Open;
  long k = 0;
  int err = 0;
};

// The system's error codes the walks inject, by their names: errno values
// on POSIX, Windows error codes on Windows.
int ErrorByName(std::string_view name);  // 0 when unknown
const char* ErrorName(int err);          // "?" when unknown
// The signals a setting may raise (none on Windows; on POSIX SIGTERM,
// SIGHUP, SIGINT, SIGKILL for a run killed outright at that step, SIGSTOP
// for one stopped there); 0 when unknown.
int SignalByName(std::string_view name);

// The operation of the file services that rtl::sys::OpName calls `name`.
bool OpByName(std::string_view name, rtl::sys::Op& op);

// "op:k:ERROR"; false when any part is missing or unknown, or k < 1.
bool ParseFaultSetting(std::string_view text, FaultSetting& out);
// "op:k:SIGNAME", with the signal in `err`.
bool ParseSignalSetting(std::string_view text, FaultSetting& out);
std::string FormatFaultSetting(const FaultSetting& setting);

struct CallReport {
  bool fired = false;
  std::array<long, kOps> calls{};
};

inline constexpr std::string_view kReportPrefix = "korvconv-fault:";

std::string FormatCallReport(const CallReport& report);
// Finds the report line anywhere in `text` (standard error of a run).
bool ParseCallReport(std::string_view text, CallReport& out);

}  // namespace faulttool
