// Writes a waterfall file for the export benchmark: make_waterfall TRACES PATH.
// Display A holds TRACES traces of a 400-line FFT measurement (512 points each, 402 of
// them exported), display B none. The file is built from the program's own lists, as the
// tests build theirs; the points are then replaced by spectra-like values, magnitudes
// spread over nine decades with both signs, so that the numbers take every text form.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/bytes.h"
#include "unit/waterfall_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_waterfall TRACES PATH\n");
        return 2;
    }
    BuildLists();
    SortLists(paoGrowth);
    cat::FftLines(0).set(2);
    wftest::WfFile f;
    f.side[0].traces = uint32_t(std::atoi(argv[1]));
    f.side[0].xtp = 1;
    f.side[0].pointsPerTrace = 512;
    std::string file = wftest::BuildWaterfall(f);
    size_t data = size_t(wftest::BlocksFor(f.side[0])) * kSampleBlockLen;
    uint64_t x = 462;
    for (size_t at = file.size() - data; at + 4 <= file.size(); at += 4) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        double mag = std::pow(10.0, -8.0 + 9.0 * double(x >> 11) / 9007199254740992.0);
        float v = float((x & 1) ? -mag : mag);
        PutLEFloat(reinterpret_cast<uint8_t*>(&file[at]), v);
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out))
        return 1;
    return 0;
}
