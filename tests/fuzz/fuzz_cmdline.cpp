// The command-line tokeniser: the input cut at NUL bytes into arguments, parsed by the
// frame for one of the four programs (the first byte chooses) and checked to store at
// most two names of at most 79 characters.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "fuzz_support.h"
#include "fuzz_tools.h"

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
    tool = fuzz::ToolFor(data[0]);
    SetTool(&tool);
    FileNames names{};
    int16_t count = ParseArgs(int(argv.size()) - 1, argv.data(), &names, 2);
    if (count > 2 || count < -1) std::abort();
    for (int16_t i = 0; i < count; ++i)
        if (std::strlen(names.name[i]) >= size_t(kNameSlotSize)) std::abort();
    SetTool(nullptr);
    return 0;
}
