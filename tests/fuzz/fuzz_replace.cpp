// The /Q replacement: a display file (behind its file type header) and, after the
// separator, the ASCII data file. Besides running the copy, the output is compared with the
// input whose first vector's points are those read from the data by a reading of its own:
// the same bytes everywhere else, the pairs given, zeros after them; a refused data file
// leaves the output empty.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"
#include "io/bytes.h"

namespace {

bool IsSep(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\t' || c == '\r' || c == 0; }

std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSep(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsSep(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The patch the data file gives for numPts points, or false when it must be refused.
bool ExpectedPatch(const std::string& text, int32_t numPts, std::string* patch) {
    std::vector<std::string> t = Tokens(text);
    auto usable = [&](size_t k) { return k < t.size() && t[k].size() <= 39; };
    long n = 0;
    if (!usable(0) || std::sscanf(t[0].c_str(), "%ld", &n) != 1) return false;
    if (n > numPts) n = numPts;
    if (n < 0) return false;
    patch->assign(size_t(numPts) * 8, '\0');
    for (long i = 0; i < n; ++i) {
        float v[2];
        for (int part = 0; part < 2; ++part) {
            size_t k = 1 + 2 * size_t(i) + size_t(part);
            if (!usable(k) || std::sscanf(t[k].c_str(), "%f", &v[part]) != 1) return false;
            PutLEFloat(reinterpret_cast<uint8_t*>(&(*patch)[size_t(i) * 8 + 4 * part]), v[part]);
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzz::Split(data, size, fuzz::kSep);
    if (parts.size() != 2) return 0;
    std::string file(FileSignature(kDisplayFile), kSignatureLen);
    file += std::string("\0\0", 2);
    file += parts[0];
    const std::string in = fuzz::Path("IN.46D"), ascii = fuzz::Path("DATA.TXT");
    const std::string out = fuzz::Path("OUT.46D");
    fuzz::Save(in, file);
    fuzz::Save(ascii, parts[1]);
    fuzz::FreshState();
    datexp::DoSwitch(("/Q" + ascii).c_str());
    displayBuf.numPts = 0;  // what the reader leaves here is the stored vector's count
    int16_t result = datexp::ConvertFile(in.c_str(), out.c_str());
    std::string got = fuzz::Load(out);
    fuzz::Remove(out);

    // Where the first vector's points lie by the layout: behind the settings block, numVec,
    // "Vector Header:", its 128 bytes and checksum, and "Vector Data:".
    if (file.size() < 43) return 0;
    const size_t blockLen = GetLE32(reinterpret_cast<const uint8_t*>(file.data()) + 39);
    const size_t tagAt = 43 + blockLen + 1 + 2 + 14 + 128 + 4;
    const int32_t numPts = displayBuf.numPts;
    static const std::string kTag = "Vector Data:";
    // Only a file whose one "Vector Data:" tag ahead of the points is the vector's own, and
    // that fits one copy chunk, is compared.
    if (blockLen > file.size() || file.size() > 20000 || file.find(kTag) != tagAt) return 0;
    std::string patch;
    bool accepted = numPts > 0 && numPts <= kMaxDisplayPoints && ExpectedPatch(parts[1], numPts, &patch);
    if (result == 0) {
        if (!accepted) fuzz::Mismatch("data accepted that the reference refuses");
        std::string want = file;
        if (tagAt + 12 + patch.size() > want.size()) fuzz::Mismatch("points beyond the file copied");
        want.replace(tagAt + 12, patch.size(), patch);
        if (got != want) fuzz::Mismatch("copy differs from the input with its points replaced");
    } else if (!got.empty() && !accepted) {
        fuzz::Mismatch("refused data left output");
    }
    return 0;
}
