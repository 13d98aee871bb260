// ARBGEN's number reader against a reading of its own (arbgen_reference.h): comment lines
// skipped, numbers converted by strtod, the data ending at text that is no number, whose
// word and line the reader then reports; a number that reaches the end of the input is
// not taken. Both ways of the reader (one number at a time and in batches) and a buffer size
// from the first byte, so that numbers cross buffer refills.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arbgen.h"
#include "platform/env.h"
#include "arbgen_reference.h"
#include "fuzz_support.h"

using arbgen::NumberScanner;

namespace {

bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    static const size_t kSizes[] = {1, 7, 64, 129, 200, 4096, 256 * 1024, 65};
    const size_t bufSize = kSizes[data[0] & 7];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzz::ArbgenReading want = fuzz::ReadArbgenText(text);
    const NumberScanner::Result wantLast = want.last ? NumberScanner::kLast : NumberScanner::kNone;
    const std::string path = fuzz::Path("SCAN.TXT");
    fuzz::Save(path, text);
    for (int batch = 0; batch < 2; ++batch) {
        std::unique_ptr<platform::File> f;
        if (!platform::GetEnv()->Open(path, platform::OpenMode::Read, &f).ok()) std::abort();
        std::vector<double> taken;
        NumberScanner::Result last = NumberScanner::kNone;
        std::string word;
        int64_t line = 0;
        bool wordFound = false;
        {
            NumberScanner scan(f.get(), bufSize);
            if (batch) {
                std::vector<double> xs(size_t(data[0] >> 3) + 2);
                int max = int(xs.size()) - 1;
                for (;;) {
                    int n = scan.Batch(xs.data(), max, &last);
                    taken.insert(taken.end(), xs.begin(), xs.begin() + n);
                    if (last != NumberScanner::kNumber) break;
                }
            } else {
                double x;
                while ((last = scan.Next(&x)) == NumberScanner::kNumber) taken.push_back(x);
            }
            wordFound = scan.DataEndWord(&word, &line);
        }
        f->Close().Ignore();  // read only
        if (!Same(taken, want.taken)) fuzz::Mismatch("numbers differ from strtod's reading");
        if (last != wantLast) fuzz::Mismatch("the data end differently");
        if (wordFound != (want.wordAt >= 0)) fuzz::Mismatch("a word ends the data in one reading only");
        if (wordFound) {
            const size_t at = size_t(want.wordAt);
            if (word != fuzz::ArbgenEndWord(text, at)) fuzz::Mismatch("the word that ends the data");
            const int64_t wantLine = fuzz::ArbgenLineOf(text, at);
            if (line != wantLine) fuzz::Mismatch("the line of the word that ends the data");
        }
    }
    return 0;
}
