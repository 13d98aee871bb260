// The whole TRCIMP conversion of one SDF file into a display file, for each platform
// version the first byte chooses.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "trcimp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kVersions[] = {"/V111", "/V107", "/V106", "/V112"};
    const std::string in = fuzz::Path("IN.DAT"), out = fuzz::Path("OUT.46D");
    fuzz::Save(in, data + 1, size - 1);
    // As the program starts: the catalogue, the switch that adjusts it, then the sorting.
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    std::strcpy(platformVersion, "111");
    trcimp::DoSwitch(kVersions[data[0] & 3]);
    SortLists(paoGrowth);
    trcimp::ConvertFile(in.c_str(), out.c_str());
    fuzz::Remove(out);
    return 0;
}
