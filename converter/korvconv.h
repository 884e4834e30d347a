// The conversion utility's entry point, callable from a test driver.
#pragma once

namespace korvconv {

// Runs the whole program under the exit sequence and returns its exit code.
int KorvconvMain(int argc, char** argv);

}  // namespace korvconv
