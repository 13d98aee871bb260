// The four programs' switch handlers as the frame's targets (ini file, command line) run
// them: the tool record chosen by an input byte, with no help text and with ARBGEN's
// range-ending switches left out, so that the process stays to read the next input.
#pragma once

#include <cstdint>

#include "arbgen.h"
#include "datexp.h"
#include "dskjoin.h"
#include "frame/frame.h"
#include "trcimp.h"

namespace fuzz {

// ARBGEN ends the program, as it should, on a switch value out of its range; those
// tokens are left out here.
inline int16_t ArbgenSwitch(const char* token) {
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
inline void NoHelp() {}

// DATEXP, TRCIMP, ARBGEN or DSKJOIN by the low two bits of which.
inline Tool ToolFor(uint8_t which) {
    Tool t;
    t.help = NoHelp;
    switch (which & 3) {
        case 0: t.doSwitch = datexp::DoSwitch; break;
        case 1: t.doSwitch = trcimp::DoSwitch; break;
        case 2: t.doSwitch = ArbgenSwitch; break;
        default: t.doSwitch = dskjoin::DoSwitch; break;
    }
    return t;
}

}  // namespace fuzz
