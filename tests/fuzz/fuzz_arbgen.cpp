// ARBGEN's conversion of a text file into a capture/arb source file. The samples of the
// output are compared with the numbers of a reading of its own (arbgen_reference.h:
// comment lines skipped, strtod's values, the data ending at text that is no number, a
// number at the very end not taken), each clamped to +-1.25 and scaled, then the zero padding to
// whole kilopoints of at least the default length, then the end byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arbgen.h"
#include "arbgen_reference.h"
#include "fuzz_support.h"
#include "io/bytes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string in = fuzz::Path("IN.TXT"), out = fuzz::Path("OUT.46C");
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::Save(in, text);
    arbgen::ResetOptions();
    arbgen::ConvertAscii(in.c_str(), out.c_str());
    const std::string got = fuzz::Load(out);
    fuzz::Remove(out);

    const std::vector<double> xs = fuzz::ReadArbgenText(text).taken;
    const size_t count = xs.size();
    const size_t target = std::max((count + 1023) / 1024 * 1024, size_t(arbgen::optLength) * 1024);
    const size_t head = arbgen::kImageLen + 1;
    if (got.size() != head + 4 * target + 1) fuzz::Mismatch("output length");
    const uint8_t* s = reinterpret_cast<const uint8_t*>(got.data()) + head;
    for (size_t k = 0; k < target; ++k) {
        int32_t want = k < count ? arbgen::SampleOf(std::min(1.25, std::max(-1.25, xs[k]))) : 0;
        if (int32_t(GetLE32(s + 4 * k)) != want) fuzz::Mismatch("sample differs from strtod's");
    }
    if (uint8_t(got.back()) != 0xBA) fuzz::Mismatch("end byte");
    return 0;
}
