// The command-line tokeniser: the input cut at NUL bytes into arguments, parsed by the
// frame for one of the four programs (the first byte chooses) and checked to store at
// most two names of at most 79 characters.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arbgen.h"
#include "datexp.h"
#include "dskjoin.h"
#include "frame/frame.h"
#include "fuzz_support.h"
#include "trcimp.h"

namespace {

// ARBGEN ends the program, as it should, on a switch value out of its range; those
// tokens are left out here, so that the process stays to read the next input.
int16_t ArbgenSwitch(const char* token) {
    if (token[0] && token[1]) {
        int32_t v = SwitchValue(token + 2);
        switch (token[1]) {
            case 'B': case 'b': if (v < 0 || v > 1) return 0; break;
            case 'S': case 's': if (v < 0 || v > 19) return 0; break;
            case 'X': case 'x': case 'Y': case 'y': if (v < -50 || v > 33) return 0; break;
            default: break;
        }
    }
    return arbgen::DoSwitch(token);
}

void NoHelp() {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    std::vector<std::string> args = {fuzz::Path("PROGRAM")};
    std::string cur;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += char(data[i]);
        }
    }
    args.push_back(cur);
    // --help, -h and --version print and end the program, as they should; nothing to explore.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h" || a == "--version") return 0;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    fuzz::FreshState();
    arbgen::ResetOptions();
    debugFlags = 0;
    static Tool tool;
    tool = Tool{};
    tool.help = NoHelp;
    switch (data[0] & 3) {
        case 0: tool.doSwitch = datexp::DoSwitch; break;
        case 1: tool.doSwitch = trcimp::DoSwitch; break;
        case 2: tool.doSwitch = ArbgenSwitch; break;
        default: tool.doSwitch = dskjoin::DoSwitch; break;
    }
    SetTool(&tool);
    FileNames names{};
    int16_t count = ParseArgs(int(argv.size()) - 1, argv.data(), &names, 2);
    if (count > 2 || count < -1) std::abort();
    for (int16_t i = 0; i < count; ++i)
        if (std::strlen(names.name[i]) >= size_t(kNameSlotSize)) std::abort();
    SetTool(nullptr);
    return 0;
}
