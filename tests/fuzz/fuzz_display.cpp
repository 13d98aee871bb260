// Display files through DATEXP's conversion: the display reader and, chosen by the first
// byte, the ASCII export (with or without the header lines and the viewed column), the
// universal file export (with or without modal parameters) or the MAT export. The rest of
// the input is the file behind its file type header.
#include <cstdint>
#include <string>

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
    std::string file(FileSignature(kDisplayFile), kSignatureLen);
    file += std::string("\0\0", 2);
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string in = fuzz::Path("IN.46D"), out = fuzz::Path("OUT.TXT");
    fuzz::Save(in, file);
    fuzz::FreshState();
    switch (mode & 3) {
        case 1: datexp::DoSwitch("/U"); break;
        case 2: datexp::DoSwitch("/M"); break;
        default: break;
    }
    if (mode & 4) datexp::DoSwitch("/D");
    if (mode & 8) datexp::DoSwitch("/N");
    if (mode & 16) datexp::DoSwitch("/PRESP,12,-3,REF,7,6");
    datexp::ConvertFile(in.c_str(), out.c_str());
    fuzz::Remove(out);
    return 0;
}
