// ARBGEN's number reader against a reading of its own: white space skipped, the longest
// decimal text with sign, point and exponent taken and converted by strtod, the data
// ending at text that is no number; a number that reaches the end of the input is not
// taken. Both ways of the reader (one number at a time and in batches) and a buffer size
// from the first byte, so that numbers cross buffer refills.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arbgen.h"
#include "platform/env.h"
#include "fuzz_support.h"

using arbgen::NumberScanner;

namespace {

bool Space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool Digit(unsigned char c) { return c >= '0' && c <= '9'; }

struct Reading {
    std::vector<double> taken;
    NumberScanner::Result last = NumberScanner::kNone;
};

Reading Reference(const std::string& t) {
    Reading r;
    size_t i = 0;
    for (;;) {
        while (i < t.size() && Space(t[i])) ++i;
        size_t start = i, j = i;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t digits = 0;
        while (j < t.size() && Digit(t[j])) ++j, ++digits;
        if (j < t.size() && t[j] == '.') {
            ++j;
            while (j < t.size() && Digit(t[j])) ++j, ++digits;
        }
        if (digits == 0) {
            r.last = NumberScanner::kNone;
            return r;
        }
        bool badExponent = false;
        if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
            size_t k = j + 1;
            if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
            if (k < t.size() && Digit(t[k])) {
                while (k < t.size() && Digit(t[k])) ++k;
                j = k;
            } else {
                badExponent = true;  // the number ends before the 'e'
                if (k >= t.size()) {  // ... unfinished at the end of the input
                    r.last = NumberScanner::kLast;
                    return r;
                }
            }
        }
        std::string text = t.substr(start, j - start);
        double v = std::strtod(text.c_str(), nullptr);
        if (j >= t.size()) {
            r.last = NumberScanner::kLast;
            return r;
        }
        r.taken.push_back(v);
        if (badExponent) {
            r.last = NumberScanner::kNone;
            return r;
        }
        i = j;
    }
}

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
    const Reading want = Reference(text);
    const std::string path = fuzz::Path("SCAN.TXT");
    fuzz::Save(path, text);
    for (int batch = 0; batch < 2; ++batch) {
        std::unique_ptr<platform::File> f;
        if (!platform::GetEnv()->Open(path, platform::OpenMode::Read, &f).ok()) std::abort();
        Reading got;
        {
            NumberScanner scan(f.get(), bufSize);
            if (batch) {
                std::vector<double> xs(size_t(data[0] >> 3) + 2);
                int max = int(xs.size()) - 1;
                for (;;) {
                    NumberScanner::Result last;
                    int n = scan.Batch(xs.data(), max, &last);
                    got.taken.insert(got.taken.end(), xs.begin(), xs.begin() + n);
                    if (last != NumberScanner::kNumber) {
                        got.last = last;
                        break;
                    }
                }
            } else {
                double x;
                NumberScanner::Result r;
                while ((r = scan.Next(&x)) == NumberScanner::kNumber) got.taken.push_back(x);
                got.last = r;
            }
        }
        f->Close().Ignore();  // read only
        if (!Same(got.taken, want.taken)) fuzz::Mismatch("numbers differ from strtod's reading");
        if (got.last != want.last) fuzz::Mismatch("the data end differently");
    }
    return 0;
}
