// ARBGEN: ASCII samples to a capture/arb source file.
#include "arbgen.h"

int main(int argc, char** argv) { return arbgen::Main(argc, argv); }
