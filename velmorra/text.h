// Upper-casing of texts.
#pragma once

#include "rtl/bstring.h"

namespace velmorra {

// s with the letters a to z made capitals; every other code, 128 to 255
// included, stays as it is.
rtl::String s2u(rtl::String s);

}  // namespace velmorra
