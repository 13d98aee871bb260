// Capture/arb (DX_FUZZ_KIND 1) or waterfall (2) files through DATEXP's conversion to ASCII
// text. The first byte chooses /D, /N and trace ranges for the waterfall displays (the
// next two bytes, when bit 2 is set); the rest is the file behind its file type header,
// and after a separator, when there is one, the lines typed at the trace range questions.
#include <cstdint>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"

#ifndef DX_FUZZ_KIND
#define DX_FUZZ_KIND 1
#endif

namespace {

std::vector<std::string> answers;
size_t nextAnswer = 0;

bool Answer(std::string* line) {
    if (nextAnswer >= answers.size()) return false;
    *line = answers[nextAnswer++];
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    SetConsoleReader(Answer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    const int16_t kind = DX_FUZZ_KIND;
    std::string file(FileSignature(kind), kSignatureLen);
    file += char(kind & 0xFF);
    file += char(kind >> 8);
    std::vector<std::string> parts = fuzz::Split(data + 3, size - 3, fuzz::kSep);
    file += parts[0];
    answers.clear();
    nextAnswer = 0;
    if (parts.size() > 1) {
        const std::string& typed = parts[1];
        for (size_t at = 0; at <= typed.size() && answers.size() < 16;) {
            size_t end = typed.find('\n', at);
            if (end == std::string::npos) end = typed.size();
            answers.push_back(typed.substr(at, end - at));
            at = end + 1;
        }
    }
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
