#include "converter/korvconv.h"

#include "rtl/exitseq.h"

namespace korvconv {
namespace {

void MainProgram() {}

}  // namespace

int KorvconvMain(int, char**) {
  rtl::InstallSignalHandlers();
  return rtl::RunProgram(MainProgram);
}

}  // namespace korvconv
