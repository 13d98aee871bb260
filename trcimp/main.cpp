// TRCIMP: the first measurement of an HP SDF file as a display file of the analyser.
#include "frame/console.h"
#include "trcimp.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::StartProcess(&argc, &argv);
    int code = trcimp::Main(argc, argv);
    ConsoleEnd();
    return code;
}
