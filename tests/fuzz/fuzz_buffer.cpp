// Capture/arb (DX_FUZZ_KIND 1) or waterfall (2) files through DATEXP's conversion to ASCII
// text. The first byte chooses /D, /N and trace ranges for the waterfall displays (the
// next two bytes, when bit 2 is set); the rest is the file behind its file type header.
#include <cstdint>
#include <string>

#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"

#ifndef DX_FUZZ_KIND
#define DX_FUZZ_KIND 1
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    const int16_t kind = DX_FUZZ_KIND;
    std::string file(FileSignature(kind), kSignatureLen);
    file += char(kind & 0xFF);
    file += char(kind >> 8);
    file.append(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string in = fuzz::Path(kind == 1 ? "IN.46C" : "IN.46W");
    const std::string out = fuzz::Path("OUT.ASC");
    fuzz::Save(in, file);
    fuzz::FreshState();
    if (mode & 1) datexp::DoSwitch("/D");
    if (mode & 2) datexp::DoSwitch("/N");
    if (mode & 4) {
        std::string a = "/Wa" + std::to_string(int(data[1] & 15)) + "-" + std::to_string(data[1] >> 4);
        std::string b = "/Wb" + std::to_string(int(data[2] & 15)) + "-" + std::to_string(data[2] >> 4);
        datexp::DoSwitch(a.c_str());
        datexp::DoSwitch(b.c_str());
    }
    datexp::ConvertFile(in.c_str(), out.c_str());
    fuzz::Remove(out);
    return 0;
}
