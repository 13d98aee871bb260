// The whole TRCIMP conversion of one SDF file into a display file, for each platform
// version the first byte chooses (bits 0-1). Bit 2: names given in another case than the
// files have; bit 3: an existing output holding the bytes after the first separator (the
// content guard judges it). The rest of the input is the SDF file.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "trcimp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kVersions[] = {"/V111", "/V107", "/V106", "/V112"};
    const uint8_t mode = data[0];
    std::vector<std::string> parts{std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
    if (mode & 8) parts = fuzz::Split(data + 1, size - 1, fuzz::kSep);
    const fuzz::Files files("IN.DAT", "OUT.46D", mode & 4);
    fuzz::Save(files.in, parts[0]);
    if (mode & 8) files.Existing(parts.size() > 1 ? parts[1] : std::string());
    // As the program starts: the catalogue, the switch that adjusts it, then the sorting.
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    std::strcpy(platformVersion, "111");
    trcimp::DoSwitch(kVersions[mode & 3]);
    SortLists(paoGrowth);
    trcimp::ConvertFile(files.in.c_str(), files.out.c_str());
    return 0;
}
