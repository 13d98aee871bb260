// ARBGEN: ASCII samples to a capture/arb source file.
#include "arbgen.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::StartProcess(&argc, &argv);
    return arbgen::Main(argc, argv);
}
