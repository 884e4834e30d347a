// The door library's start-up: the defaults of its variables, then the
// censor word list. Runs once, after the console's start-up and before the
// main program.
#pragma once

namespace velmorra {

// PromptColors, DateDefaults and ScreenDefaults, then the flags and an empty
// holiday table.
void InitUnit();
void PromptColors();
void DateDefaults();
void ScreenDefaults();

// InitUnit, then the censor word list. A censor.dat that is there but cannot
// be read ends the run with its run-time error.
void VelmorraStartup();

}  // namespace velmorra
