// The sample add-on configuration the conversion tests share, and the new
// file a conversion of it makes when the sysop keeps the handle SYSOP.
#pragma once

#include <string>

namespace testsupport {

inline const std::string kSampleCfg =
    "Ironhold Keep BBS\r\nC:\\DOORS\\LORD\\\r\nRavenshadow\r\nMarta Okonkwo\r\n7\r\n2\r\n"
    "125000\r\n1234567\r\n42\r\n1500\r\n11\r\nC:\\DOORS\\LORD\\KORVELLA\\\r\n";

inline const std::string kSampleDat =
    "C:\\DOORS\\LORD\\\r\nC:\\DOORS\\LORD\\KORVELLA\\\r\nSYSOP\r\nIronhold Keep BBS\r\n"
    "Ravenshadow\r\nMarta Okonkwo\r\n7\r\n11\r\n2\r\n1234567\r\n125000\r\n42\r\n1500\r\n";

}  // namespace testsupport
