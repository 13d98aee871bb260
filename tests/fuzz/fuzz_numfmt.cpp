// The number formatters of the text exports against snprintf: every 4-byte float and
// 8-byte double of the input (taken bit for bit, so infinities, NaNs and subnormals come
// too) through "%15.7f", "%15.7g" and the sample and point lines built of them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/numfmt.h"
#include "fuzz_support.h"

namespace {

void Expect(const char* want, int wantLen, const char* got, int gotLen, const char* what) {
    if (wantLen != gotLen || std::memcmp(want, got, size_t(gotLen)) != 0) {
        std::fprintf(stderr, "want \"%.*s\" got \"%.*s\"\n", wantLen, want, gotLen, got);
        fuzz::Mismatch(what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char want[512], got[512];
    for (size_t at = 0; at + 4 <= size; at += 4) {
        float f;
        std::memcpy(&f, data + at, 4);
        Expect(want, std::snprintf(want, sizeof want, "%15.7f", double(f)), got,
               FormatFixed7(f, got), "%15.7f");
        Expect(want, std::snprintf(want, sizeof want, "%15.7g", double(f)), got,
               FormatGeneral7(f, got), "%15.7g of a float");
        Expect(want, std::snprintf(want, sizeof want, "%15.7f\r\n", double(f)), got,
               FormatSampleLine(f, got), "sample line");
        if (at + 12 <= size) {
            double x;
            float im;
            std::memcpy(&x, data + at, 8);
            std::memcpy(&im, data + at + 8, 4);
            Expect(want, std::snprintf(want, sizeof want, "%15.7g", x), got, FormatGeneral7(x, got),
                   "%15.7g of a double");
            Expect(want,
                   std::snprintf(want, sizeof want, "%15.7lg\t  %15.7g\t  %15.7g\r\n", x, double(f),
                                 double(im)),
                   got, FormatPointLine(x, f, im, got), "point line");
            Expect(want,
                   std::snprintf(want, sizeof want, "%15.7lg\t  %15.7g\t  %15.7g\t  %15.7g\r\n", x,
                                 double(f), double(im), double(-f)),
                   got, FormatPointLineViewed(x, f, im, -f, got), "point line with viewed value");
        }
    }
    // The run of sample lines of all the floats at once.
    const int32_t count = int32_t(size / 4);
    std::string many(size_t(count) * kNumTextMax + 1, '\0'), ref;
    char* end = FormatSampleLines(data, count, &many[0]);
    for (int32_t i = 0; i < count; ++i) {
        float f;
        std::memcpy(&f, data + 4 * size_t(i), 4);
        int n = std::snprintf(want, sizeof want, "%15.7f\r\n", double(f));
        ref.append(want, size_t(n));
    }
    Expect(ref.data(), int(ref.size()), many.data(), int(end - many.data()), "sample lines");
    return 0;
}
