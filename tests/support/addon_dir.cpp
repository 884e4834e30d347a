/*
 * Copies the built program into a scratch directory and runs programs there through Run, turning
 * the tests' seconds into its milliseconds.
 */
#include "tests/support/addon_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/spawn_run.h"

namespace testsupport {

std::string AddonDir::InstallProgram(const std::string& name) const {
  std::ifstream in(KORVCONV_BIN, std::ios::binary);
  if (!in) throw std::runtime_error("korvconv binary not built");
  const std::string target = File(name);
  std::ofstream out(target, std::ios::binary);
  out << in.rdbuf();
  // Closed before the file is made executable and returned: Linux will not execute a file still
  // open for writing.
  out.close();
  ::chmod(target.c_str(), 0755);
  return target;
}

RunResult RunPiped(const std::string& program, const std::string& cwd, const std::string& input,
                   const std::vector<std::string>& extraEnv, int timeoutSeconds,
                   const std::vector<std::string>& args) {
  return Run(Command{program, args, cwd, input, extraEnv}, timeoutSeconds * 1000);
}

}  // namespace testsupport
