// DATEXP's entry.
#include "datexp.h"
#include "platform/platform.h"

// Platform start-up runs first because it can change the arguments Main parses.
int main(int argc, char** argv) {
    platform::StartProcess(&argc, &argv);
    return datexp::Main(argc, argv);
}
