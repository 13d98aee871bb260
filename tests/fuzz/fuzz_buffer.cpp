// Capture/arb (DX_FUZZ_KIND 1) or waterfall (2) files through DATEXP's conversion. The
// first byte chooses /D, /N, trace ranges for the waterfall displays (from the next two
// bytes, when bit 2 is set), the output (bits 3-4: ASCII text, universal file, MAT file or
// SVG plot), /A (bit 5), an existing output holding the bytes after the first separator
// (bit 6) and names given in another case than the files have (bit 7); the rest is the
// file behind its file type header, then the existing output's bytes and the lines typed
// at the trace range questions, each behind a separator. Without trace ranges, bit 0 of the
// second byte sends a waterfall's text through the worker threads, in jobs of 1 + the third
// byte's lines.
#include <cstdint>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/filetype.h"
#include "files/trace_text.h"
#include "fuzz_support.h"

#ifndef DX_FUZZ_KIND
#define DX_FUZZ_KIND 1
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    SetConsoleReader(fuzz::Answer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    const int16_t kind = DX_FUZZ_KIND;
    // The file, then (with bit 6) the bytes of an existing output, then the lines typed at
    // the questions, each part behind a separator.
    std::vector<std::string> parts = fuzz::Split(data + 3, size - 3, fuzz::kSep);
    std::string file(FileSignature(kind), kSignatureLen);
    file += char(kind & 0xFF);
    file += char(kind >> 8);
    file += parts[0];
    const fuzz::Files files(kind == 1 ? "IN.46C" : "IN.46W", "OUT.ASC", mode & 128);
    fuzz::Save(files.in, file);
    size_t next = 1;
    if (mode & 64) files.Existing(parts.size() > next ? parts[next++] : std::string());
    fuzz::SetAnswers(parts.size() > next ? &parts[next] : nullptr, 16);
    fuzz::FreshState();
    if (mode & 1) datexp::DoSwitch("/D");
    if (mode & 2) datexp::DoSwitch("/N");
    if (mode & 4) {
        std::string a = "/Wa" + std::to_string(int(data[1] & 15)) + "-" + std::to_string(data[1] >> 4);
        std::string b = "/Wb" + std::to_string(int(data[2] & 15)) + "-" + std::to_string(data[2] >> 4);
        datexp::DoSwitch(a.c_str());
        datexp::DoSwitch(b.c_str());
    }
    switch ((mode >> 3) & 3) {
        case 1: datexp::DoSwitch("/U"); break;
        case 2: datexp::DoSwitch("/M"); break;
        case 3: datexp::DoSwitch("/G"); break;
        default: break;
    }
    if (mode & 32) datexp::DoSwitch("/A");
    traceTextLimits = TraceTextLimits{};
    if (!(mode & 4) && (data[1] & 1)) traceTextLimits = TraceTextLimits{0, 1 + data[2], 2};
    datexp::ConvertFile(files.in.c_str(), files.out.c_str());
    return 0;
}
