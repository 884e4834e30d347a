// KORVVARS: the add-on's configuration records.
#pragma once

#include <cstdint>

#include "rtl/bstring.h"

namespace korvconv {

// Version 3.40 configuration (KORVELLA.CFG), fields in file order.
struct OLD_Config_Info {
  rtl::BString<50> BBS_Name;
  rtl::BString<100> LordPath;
  rtl::BString<20> OwnerName;
  rtl::BString<50> RealName;
  std::uint8_t OwnerNum = 0;
  std::uint8_t TimesRobbed = 0;
  std::int32_t PGold = 0;  // invested gold comes before vault gold
  std::int32_t Gold = 0;
  std::int32_t Gems = 0;
  std::int32_t PGems = 0;
  std::uint8_t OwnerLevel = 0;
  rtl::BString<100> IGMPath;
};

// Version 4.00 configuration (KORVELLA.DAT).
struct CONFIG_INFO {
  rtl::String LordPath;
  rtl::String IGMPath;
  rtl::String Sysop_Handle;
  rtl::String BBS_Name;
  rtl::String OwnerName;
  rtl::String RealName;
  std::uint8_t OwnerNum = 0;
  std::uint8_t OwnerLevel = 0;
  std::uint8_t TimesRobbed = 0;
  std::int32_t Gold = 0;
  std::int32_t PGold = 0;
  std::int32_t Gems = 0;
  std::int32_t PGems = 0;
};

}  // namespace korvconv
