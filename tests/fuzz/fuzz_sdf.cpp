// The SDF reader on one file: attach, every header of the first few data headers,
// vectors and channels, and the y values of the first vectors in each numeric type from a
// few starting points and scans, into buffers just large enough (ASan sees any write past).
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "sdf.h"

using namespace trcimp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = fuzz::Path("IN.DAT");
    fuzz::Save(in, data, size);
    int16_t h = SdfAttach(in.c_str());
    if (h <= 0) return 0;
    // Records in heap blocks of their exact sizes.
    auto rec = [](int n) { return std::unique_ptr<uint8_t[]>(new uint8_t[size_t(n)]); };
    auto file = rec(kSdfFileHdrSize), meas = rec(kSdfMeasHdrSize), dh = rec(kSdfDataHdrSize);
    auto vh = rec(kSdfVectHdrSize), ch = rec(kSdfChanHdrSize);
    SdfFileHdr(h, file.get());
    SdfMeasHdr(h, meas.get());
    for (int16_t c = -1; c < 4; ++c) SdfChanHdr(h, c, ch.get());
    for (int16_t d = 0; d < 3; ++d) {
        if (SdfDataHdr(h, d, dh.get()) != 0) continue;
        for (int16_t i = 0; i < 2; ++i)
            for (int16_t j = 0; j < 2; ++j) {
                if (SdfVectHdr(h, d, i, j, vh.get()) != 0) continue;
                for (int16_t type = 0; type <= 4; ++type) {
                    const int32_t count = 37;
                    const int32_t bytes = count * (type == kSdfFloat64 || type == 0 ? 8 : 4);
                    auto y = rec(bytes);
                    for (int32_t start : {0, 5, -3})
                        for (int32_t scan : {0, 1, -1})
                            SdfYdata(h, start, d, i, j, scan, count, type, y.get(), bytes);
                }
            }
    }
    SdfClipCount(h);
    SdfDetach(h);
    return 0;
}
