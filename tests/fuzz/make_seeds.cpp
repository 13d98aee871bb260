// Writes the seed corpora of the fuzz targets, made by the project's own writers: display
// files of the three measurement groups, capture/arb files from ARBGEN, waterfall files,
// both cut into the multi-disk form, and small texts for the text readers. Usage:
//   make_seeds DIR    (one subdirectory per target)
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arbgen.h"
#include "datexp.h"
#include "files/filetype.h"
#include "fuzz_support.h"
#include "io/bytes.h"
#include "unit/waterfall_fixture.h"

namespace {

std::string root;
int seedNo = 0;

void Seed(const char* target, const std::string& bytes) {
    std::string dir = root + "/" + target;
    mkdir(dir.c_str(), 0755);
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%03d", ++seedNo);
    fuzz::Save(dir + name, bytes);
}

std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// A one-vector display file of the current settings with points (i + 1, -i / 2).
std::string Display() {
    int16_t numLines = 0, xtp = 0;
    int32_t numPts = 0;
    DisplayPointCount(&numLines, &numPts, &xtp);
    std::vector<float> pts(size_t(2 * numPts));
    for (int32_t i = 0; i < numPts; ++i) {
        pts[size_t(2 * i)] = float(i + 1);
        pts[size_t(2 * i + 1)] = -float(i) / 2;
    }
    const std::string path = fuzz::Path("SEED.46D");
    {
        DiskSocket out(path.c_str());
        out.setMode(1);
        if (out.open() != 0) std::abort();
        WriteDisplay(&out, pts.data());
        if (out.close() != 0) std::abort();
    }
    return fuzz::Load(path);
}

// DATEXP's export of a display file with the given format switch.
std::string Exported(const std::string& display, const char* format) {
    const std::string in = fuzz::Path("SEED.46D"), out = fuzz::Path("SEED.OUT");
    fuzz::Save(in, display);
    exportOptions = ExportOptions{};
    datexp::DoSwitch(format);
    datexp::ConvertFile(in.c_str(), out.c_str());
    exportOptions = ExportOptions{};
    std::string bytes = fuzz::Load(out);
    fuzz::Remove(out);
    return bytes;
}

// ARBGEN's output for a text of numbers, kpts kilopoints long (two make one block).
std::string Capture(const std::string& text, int16_t kpts) {
    const std::string in = fuzz::Path("SEED.TXT"), out = fuzz::Path("SEED.46C");
    fuzz::Save(in, text);
    arbgen::ResetOptions();
    arbgen::optLength = kpts;
    arbgen::ConvertAscii(in.c_str(), out.c_str());
    return fuzz::Load(out);
}

// The multi-disk form of a single file: the stream cut after each of the cut points.
std::vector<std::string> Disks(const std::string& single, int16_t spanKind,
                               const std::vector<uint32_t>& cuts) {
    std::vector<std::string> disks;
    const uint32_t total = uint32_t(single.size());
    uint32_t pos = 0;
    for (size_t k = 0; k <= cuts.size(); ++k) {
        uint32_t end = k < cuts.size() ? cuts[k] : total;
        uint32_t room = k < cuts.size() ? end - pos : end - pos + 1000;
        disks.push_back(std::string(FileSignature(spanKind), kSignatureLen) + Le16(uint16_t(spanKind)) +
                        Le32(total) + Le32(pos) + Le32(room) + single.substr(pos, end - pos));
        pos = end;
    }
    return disks;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string all;
    for (size_t i = 0; i < parts.size(); ++i) all += (i ? fuzz::kSep : "") + parts[i];
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    root = argv[1];
    mkdir(root.c_str(), 0755);
    fuzz::Quiet();

    // Display files: FFT of 100 and 400 lines, octave, swept sine (small), and one of two
    // vectors; for the exports every format and option, for the replacement a data file.
    struct Shape {
        int16_t group, meas, lines;
    } shapes[] = {{0, 0, 0}, {0, 0, 2}, {0, 2, 0}, {0, 11, 0}, {1, 21, 0}, {2, 30, 0}};
    for (const Shape& s : shapes) {
        fuzz::FreshState();
        cat::MeasureGroup().set(s.group);
        cat::Measurement().set(s.meas);
        cat::Measurement().setRow(s.group);
        cat::FftLines().set(s.lines);
        if (s.group == 1) {
            cat::OctaveResolution().set(1);
            cat::OctaveSpan().setOctaves(1, 11);
        }
        std::string body = Display().substr(kFileTypeHeaderLen);
        for (uint8_t mode : {0, 1, 2, 3, 4 | 8, 1 | 16, 128 | 3}) Seed("display", char(mode) + body);
        // Over an existing output: a text file (replaced, or appended to with /A), the
        // display itself (refused), and with /M /A the MAT file of this display.
        Seed("display", char(64) + body + fuzz::kSep + "old text\r\n");
        Seed("display", char(64 | 32 | 128) + body + fuzz::kSep + "old text\r\n");
        Seed("display", char(64) + body + fuzz::kSep + Display());
        if (s.group == 0) Seed("display", char(64 | 32 | 2) + body + fuzz::kSep + Exported(Display(), "/M"));
        // The universal file export's questions answered: names, numbers, directions.
        Seed("display", char(1) + body + fuzz::kSep + "RESP\n12\n-3\nREF\n7\n6\nx\n99999\n");
        // The same display with its vector record twice: a display of two vectors.
        const size_t numVec = 20 + GetLE32(reinterpret_cast<const uint8_t*>(body.data()) + 16) + 1;
        const std::string rec = body.substr(numVec + 2, body.size() - 1 - (numVec + 2));
        std::string two = body.substr(0, numVec) + Le16(2) + rec + rec + "\n";
        for (uint8_t mode : {0, 1, 2}) Seed("display", char(mode) + two);
        Seed("replace", body + fuzz::kSep + "3\r\n1.5 -2\r\n2.5,-3\r\n\t3.5 -4e2\r\n");
    }
    fuzz::FreshState();
    Seed("replace", Display().substr(kFileTypeHeaderLen) + fuzz::kSep + "2\n1 2\n3 x\n");

    // Capture/arb files from ARBGEN, and their multi-disk form on two and three disks.
    std::string ramp;
    for (int i = 0; i < 300; ++i) ramp += std::to_string((i % 50) / 40.0 - 0.6) + "\n";
    for (int16_t kpts : {2, 4}) {
        std::string cap = Capture(kpts == 2 ? ramp : "0.5\n-0.25\n1\n", kpts);
        for (uint8_t mode : {0, 1, 2, 8, 16, 24, 16 | 32 | 64 | 128})
            Seed("capture", std::string(1, char(mode)) + std::string(2, '\0') + cap.substr(kFileTypeHeaderLen));
        Seed("span", std::string(1, '\0') + Join(Disks(cap, kMultiDiskCapArb, {1000})));
        Seed("span", "\1" + Join(Disks(cap, kMultiDiskCapArb, {600, 2500})));
    }

    // Waterfall files of both displays, and their multi-disk form.
    {
        fuzz::FreshState();
        wftest::WfFile f;
        f.side[0].traces = 3;
        f.side[0].pointsPerTrace = 512;
        f.side[1].traces = 2;
        f.side[1].pointsPerTrace = 512;
        std::string wf = wftest::BuildWaterfall(f);
        for (uint8_t mode : {0, 1, 2, 4, 4 | 8, 4 | 16, 4 | 24, 4 | 16 | 32 | 64 | 128})
            Seed("waterfall", std::string(1, char(mode)) + "\x21\x52" + wf.substr(kFileTypeHeaderLen));
        Seed("waterfall", std::string(3, '\0') + wf.substr(kFileTypeHeaderLen) + fuzz::kSep + "1\n2\n0\n1\n");
        Seed("waterfall", std::string(3, '\0') + wf.substr(kFileTypeHeaderLen) + fuzz::kSep + "3\nx\n-1\n99\n");
        Seed("span", std::string(1, '\0') + Join(Disks(wf, kMultiDiskWaterfall, {3000})));
        Seed("span", "\1" + Join(Disks(wf, kMultiDiskWaterfall, {100, 9000})));
        wftest::WfFile one;
        one.side[0].traces = 1;
        one.side[0].pointsPerTrace = 512;
        Seed("waterfall", std::string("\0\0\0", 3) + wftest::BuildWaterfall(one).substr(kFileTypeHeaderLen));
    }

    // The text readers.
    for (const char* t : {"RUN1.46D\nRUN2.46D,RESP,1,2,REF,3,-4\n", "A,B,C\n,,,\n",
                          "X.46D,R,1,7,F,2,2\r\nY.46D\r\n"})
        Seed("modal", t);
    for (const char* t : {"\0/U /D // comment\r\nRUN1.46D OUT.ASC\n", "\1/V107 // /V111\r\n/B4\n",
                          "\2/S3 // /S5\r\n/Z /B1\n/x7 /L2\n", "\3A B C\n\x1a D\n"})
        Seed("ini", std::string(t, std::strlen(t + 1) + 1));
    {
        const std::string args[] = {std::string("\0RUN1.46D\0/U\0/PRESP,1,2,REF,3,4\0OUT.UFF", 39),
                                    std::string("\1IN.DAT\0/V107\0-?", 16),
                                    std::string("\2in.txt\0out.46c\0/L2\0/S3\0/B1", 27),
                                    std::string("\3A:RUN.46C\0ONE.46C\0/x", 21),
                                    std::string("\0*.46D\0*.ASC\0/Wa3-29\0/Wb1-2\0/M", 30)};
        for (const std::string& a : args) Seed("cmdline", a);
    }
    for (const char* t : {"0.5\n-0.25\n1e-3\n", "1 2 3", "+.5 -.5 5. 1e400 -1e-400 ", "1,2 3 ",
                          "0.1234567 -1.25e+0\r\n12345678901234567890\n",
                          "# x y\n% octave\n  # indented\n1 2\n3 # not a comment\n"}) {
        Seed("arbgen", t);
        for (char mode : {'\0', '\2', '\x15'}) Seed("arbgen_scanner", std::string(1, mode) + t);
    }
    {
        const float fs[] = {0.0f, -0.0f, 1.5f, -123.456f, 1e-7f, 3.4e38f, 1e-45f, 0.1f, 9999999.5f,
                            0.00000005f, 1234567.875f, -1e10f};
        std::string bytes(reinterpret_cast<const char*>(fs), sizeof fs);
        Seed("numfmt", bytes);
        const double ds[] = {0.5, -1e300, 1e-310, 100.0, 99999995.0, 0.000123456789};
        Seed("numfmt", std::string(reinterpret_cast<const char*>(ds), sizeof ds));
    }
    return 0;
}
