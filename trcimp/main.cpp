// TRCIMP: the first measurement of an HP SDF file as a display file of the analyser.
#include "frame/console.h"
#include "trcimp.h"

int main(int argc, char** argv) {
    int code = trcimp::Main(argc, argv);
    ConsoleEnd();
    return code;
}
