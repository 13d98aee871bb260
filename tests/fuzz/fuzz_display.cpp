// Display files through DATEXP's conversion: the display reader and, chosen by the first
// byte, the ASCII export (with or without the header lines and the viewed column), the
// universal file export (with or without modal parameters) or the MAT export. The rest of
// the input is the file behind its file type header, and after a separator, when there is
// one, the lines typed at the universal file export's questions.
#include <cstdint>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"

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
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::vector<std::string> parts = fuzz::Split(data + 1, size - 1, fuzz::kSep);
    std::string file(FileSignature(kDisplayFile), kSignatureLen);
    file += std::string("\0\0", 2);
    file += parts[0];
    answers.clear();
    nextAnswer = 0;
    if (parts.size() > 1) {
        const std::string& typed = parts[1];
        for (size_t at = 0; at <= typed.size() && answers.size() < 64;) {
            size_t end = typed.find('\n', at);
            if (end == std::string::npos) end = typed.size();
            answers.push_back(typed.substr(at, end - at));
            at = end + 1;
        }
    }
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
