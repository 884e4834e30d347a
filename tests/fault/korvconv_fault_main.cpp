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

// Arms what the variable `name` sets, if it is set; false when it does not
// parse.
bool ArmSetting(const char* name, bool (*parse)(std::string_view, faulttool::FaultSetting&),
                void (*arm)(rtl::sys::Op, long, int)) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return true;
  faulttool::FaultSetting setting;
  if (!parse(text, setting)) {
    std::fprintf(stderr, "korvconv-fault: bad %s \"%s\"\n", name, text);
    return false;
  }
  arm(setting.op, setting.k, setting.err);
  return true;
}

bool ArmFromEnvironment() {
  if (!ArmSetting("KORV_FAULT", faulttool::ParseFaultSetting, rtl::sys::InjectFault) ||
      !ArmSetting("KORV_SIGNAL", faulttool::ParseSignalSetting, rtl::sys::InjectSignal)) {
    return false;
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
