// DSKJOIN: merge a multi-disk capture/arb or waterfall file, or split a single one.
#include "dskjoin.h"
#include "frame/console.h"

int main(int argc, char** argv) {
    int code = dskjoin::Main(argc, argv);
    ConsoleEnd();
    return code;
}
