// ARBGEN's conversion of a text file into a capture/arb source file. The samples of the
// output are compared with the numbers strtod reads from the same text (the reader's own
// rules: white space between numbers, the data ending at text that is no number, a number
// at the very end not taken), each clamped to +-1.25 and scaled, then the zero padding to
// whole kilopoints of at least the default length, then the end byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arbgen.h"
#include "fuzz_support.h"
#include "io/bytes.h"

namespace {

bool Space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool Digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The numbers taken from t.
std::vector<double> Numbers(const std::string& t) {
    std::vector<double> out;
    size_t i = 0;
    for (;;) {
        while (i < t.size() && Space(t[i])) ++i;
        size_t start = i, j = i, digits = 0;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        while (j < t.size() && Digit(t[j])) ++j, ++digits;
        if (j < t.size() && t[j] == '.')
            for (++j; j < t.size() && Digit(t[j]);) ++j, ++digits;
        if (digits == 0) return out;
        bool stop = false;
        if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
            size_t k = j + 1;
            if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
            if (k >= t.size()) return out;
            if (Digit(t[k])) {
                while (k < t.size() && Digit(t[k])) ++k;
                j = k;
            } else {
                stop = true;
            }
        }
        if (j >= t.size()) return out;
        out.push_back(std::strtod(t.substr(start, j - start).c_str(), nullptr));
        if (stop) return out;
        i = j;
    }
}

}  // namespace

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

    const std::vector<double> xs = Numbers(text);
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
