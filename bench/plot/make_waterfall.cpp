// Writes a waterfall file for the plot benchmark: make_waterfall TRACES PATH. Display A
// holds TRACES traces of the catalogue's initial FFT settings (400 lines, 512 points a
// trace), trace s holding the points (1000 s + i, -i); built with the test fixture's
// writer, so the file is what the tests read.
#include <cstdio>
#include <cstdlib>

#include "unit/waterfall_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_waterfall TRACES PATH\n");
        return 2;
    }
    BuildLists();
    SortLists(paoGrowth);
    wftest::WfFile f;
    f.side[0].traces = uint32_t(std::atoi(argv[1]));
    f.side[0].pointsPerTrace = 512;
    std::string bytes = wftest::BuildWaterfall(f);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    DestroyLists();
    return 0;
}
