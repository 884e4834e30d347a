// korvconv-fault: the converter with one file operation made to fail, or a
// signal raised at one, for the reliability tests. Never installed; the
// product binary reads no environment at all.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "converter/korvconv.h"
#include "rtl/sys.h"
#include "tests/fault/fault_setting.h"

namespace {

// A setting that does not parse is a broken test, not a run without a fault.
constexpr int kBadSettingExit = 125;

bool ArmFromEnvironment() {
  if (const char* text = std::getenv("KORV_FAULT"); text != nullptr && *text != '\0') {
    faulttool::FaultSetting setting;
    if (!faulttool::ParseFaultSetting(text, setting)) {
      std::fprintf(stderr, "korvconv-fault: bad KORV_FAULT \"%s\"\n", text);
      return false;
    }
    rtl::sys::InjectFault(setting.op, setting.k, setting.err);
  }
  if (const char* text = std::getenv("KORV_SIGNAL"); text != nullptr && *text != '\0') {
    faulttool::FaultSetting setting;
    if (!faulttool::ParseSignalSetting(text, setting)) {
      std::fprintf(stderr, "korvconv-fault: bad KORV_SIGNAL \"%s\"\n", text);
      return false;
    }
    rtl::sys::InjectSignal(setting.op, setting.k, setting.err);
  }
  if (const char* delay = std::getenv("KORV_WRITE_DELAY_MS"); delay != nullptr) {
    rtl::sys::SetWriteDelayMs(std::atoi(delay));
  }
  return true;
}

void Report() {
  faulttool::CallReport report;
  report.fired = rtl::sys::FaultFired();
  for (std::size_t i = 0; i < faulttool::kOps; ++i) {
    report.calls[i] = rtl::sys::CallCount(static_cast<rtl::sys::Op>(i));
  }
  const std::string line = faulttool::FormatCallReport(report);
  std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (!ArmFromEnvironment()) return kBadSettingExit;
  const int code = korvconv::KorvconvMain(argc, argv);
  Report();
  return code;
}
