// Display files through DATEXP's conversion: the display reader and, chosen by the first
// byte, the ASCII export (with or without the header lines and the viewed column), the
// universal file export (with or without modal parameters), the MAT export or the SVG
// plot. Further bits of the first byte: /A; an existing output holding the bytes after
// the first separator (judged by the content guard, appended to with /A, its matrix names
// read for /M /A); names given in another case than the files have. The rest of the input
// is the file behind its file type header.
#include <cstdint>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::vector<std::string> parts{std::string(reinterpret_cast<const char*>(data + 1), size - 1)};
    if (mode & 64) parts = fuzz::Split(data + 1, size - 1, fuzz::kSep);
    std::string file(FileSignature(kDisplayFile), kSignatureLen);
    file += std::string("\0\0", 2);
    file += parts[0];
    const fuzz::Files files("IN.46D", "OUT.TXT", mode & 128);
    fuzz::Save(files.in, file);
    if (mode & 64) files.Existing(parts.size() > 1 ? parts[1] : std::string());
    fuzz::FreshState();
    switch (mode & 3) {
        case 1: datexp::DoSwitch("/U"); break;
        case 2: datexp::DoSwitch("/M"); break;
        case 3: datexp::DoSwitch("/G"); break;
        default: break;
    }
    if (mode & 4) datexp::DoSwitch("/D");
    if (mode & 8) datexp::DoSwitch("/N");
    if (mode & 16) datexp::DoSwitch("/PRESP,12,-3,REF,7,6");
    if (mode & 32) datexp::DoSwitch("/A");
    datexp::ConvertFile(files.in.c_str(), files.out.c_str());
    return 0;
}
