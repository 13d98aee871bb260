// The ini file, read by the frame for each of the four programs' switch handlers (the
// first byte chooses), with its names stored as the program stores them.
#include <cstdint>
#include <string>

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

// The help texts are left out: they only print.
void NoHelp() {}

Tool ToolFor(uint8_t which) {
    Tool t;
    t.help = NoHelp;
    switch (which & 3) {
        case 0: t.doSwitch = datexp::DoSwitch; break;
        case 1: t.doSwitch = trcimp::DoSwitch; break;
        case 2: t.doSwitch = ArbgenSwitch; t.upperCaseNames = false; break;
        default: t.doSwitch = dskjoin::DoSwitch; break;
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string ini = fuzz::Path("DATEXP.INI");
    fuzz::Save(ini, data + 1, size - 1);
    fuzz::FreshState();
    arbgen::ResetOptions();
    debugFlags = 0;
    static Tool tool;
    tool = ToolFor(data[0]);
    SetTool(&tool);
    FileNames names{};
    int16_t count = 0;
    ParseIniFile(ini, &names, &count, 2);
    if (count < 0 || count > 2) std::abort();
    SetTool(nullptr);
    return 0;
}
