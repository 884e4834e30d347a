// A KORVELLA.CFG grown to a given size in one of two shapes, the rest of it
// the sample's: a first line (the BBS name) of that many bytes, or that many
// bytes of empty lines before the owner number.
#pragma once

#include <string>

namespace bench {

enum class CfgShape { LongFirstLine, EmptyLinesBeforeNumber };

const char* ShapeName(CfgShape shape);

// False when the file cannot be written.
bool WriteBigCfg(CfgShape shape, long bytes, const std::string& path);

}  // namespace bench
