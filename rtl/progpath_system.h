// Where the program's own path comes from: each system's own call.
#pragma once

#include "rtl/bstring.h"

namespace rtl {

struct SystemPath {
  String path;
  bool tooLong = false;  // a path the system gives, too long (or too odd) for a String
};

SystemPath ReadSystemPath();

}  // namespace rtl
