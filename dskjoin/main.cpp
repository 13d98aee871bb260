// DSKJOIN: merge a multi-disk capture/arb or waterfall file, or split a single one.
#include "dskjoin.h"
#include "frame/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::StartProcess(&argc, &argv);
    int code = dskjoin::Main(argc, argv);
    ConsoleEnd();
    return code;
}
