/*
 * Passes the command line to KorvconvMain and returns its exit code.
 */
#include "converter/korvconv.h"

int main(int argc, char** argv) { return korvconv::KorvconvMain(argc, argv); }
