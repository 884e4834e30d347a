// private_mounts COMMAND ARGS...: runs the command in a mount namespace of
// its own, every mount in it private (private_mounts.h). Exits 200, saying
// why on standard error, when none can be had.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/private_mounts.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: private_mounts COMMAND ARGS...\n");
    return 2;
  }
  std::string why;
  if (!testsupport::EnterPrivateMounts(why)) {
    std::fprintf(stderr, "no private mount namespace here: %s\n", why.c_str());
    return 200;
  }
  ::execvp(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
