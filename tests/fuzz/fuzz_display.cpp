// Display files through DATEXP's conversion: the display reader and, chosen by the first
// byte, the ASCII export (with or without the header lines and the viewed column), the
// universal file export (with or without modal parameters), the MAT export or the SVG
// plot. Further bits of the first byte: /A; an existing output holding the bytes after
// the first separator (judged by the content guard, appended to with /A, its matrix names
// read for /M /A); names given in another case than the files have. The rest of the input
// is the file behind its file type header, then the existing output's bytes and the lines
// typed at the universal file export's questions, each behind a separator.
#include <cstdint>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    SetConsoleReader(fuzz::Answer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    // The file, then (with bit 6) the bytes of an existing output, then the lines typed at
    // the questions, each part behind a separator.
    std::vector<std::string> parts = fuzz::Split(data + 1, size - 1, fuzz::kSep);
    std::string file(FileSignature(kDisplayFile), kSignatureLen);
    file += std::string("\0\0", 2);
    file += parts[0];
    const fuzz::Files files("IN.46D", "OUT.TXT", mode & 128);
    fuzz::Save(files.in, file);
    size_t next = 1;
    if (mode & 64) files.Existing(parts.size() > next ? parts[next++] : std::string());
    fuzz::SetAnswers(parts.size() > next ? &parts[next] : nullptr, 64);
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
