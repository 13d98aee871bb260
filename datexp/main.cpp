// DATEXP's entry.
#include "datexp.h"

int main(int argc, char** argv) { return datexp::Main(argc, argv); }
