// TRCIMP end to end: the real SDF files of the shared data folder converted and checked
// against their own bytes, the display files read back by DATEXP, batches, the platform
// version from the ini file and the command line, the help and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "needs.h"

namespace {

using e2e::ReadFile;

using e2e::TempDir;
using e2e::WriteFile;

// ---- Big-endian fields of SDF bytes, little-endian fields of display bytes -------------

uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}
int16_t Be16(const std::string& b, size_t at) {
    return int16_t(uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])));
}
float BeF32(const std::string& b, size_t at) {
    uint32_t v = Be32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
double BeF64(const std::string& b, size_t at) {
    uint64_t v = uint64_t(Be32(b, at)) << 32 | Be32(b, at + 4);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
void PutBe16(std::string& b, size_t at, int v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void PutBe32(std::string& b, size_t at, uint32_t v) {
    PutBe16(b, at, int(v >> 16));
    PutBe16(b, at + 2, int(v & 0xFFFF));
}
void PutBeF32(std::string& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutBe32(b, at, v);
}
void PutBeF64(std::string& b, size_t at, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    PutBe32(b, at, uint32_t(v >> 32));
    PutBe32(b, at + 4, uint32_t(v));
}
uint32_t Le32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
int16_t Le16(const std::string& b, size_t at) {
    return int16_t(uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8));
}
float LeF32(const std::string& b, size_t at) {
    uint32_t v = Le32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// ---- What a real SDF file holds, decoded here from its bytes ---------------------------

// The y values of the first vector of the first data header, scaled as the SDF rules
// say: per channel of the vector with a non-zero power, the window correction (when the
// data header asks for it in the frequency or order domain) divided by the
// engineering-unit divisor, raised to the channel's power.
struct SdfContents {
    int32_t validPoints = 0;
    bool complex = false;
    std::vector<float> values;  // scaled, as float32
};

SdfContents DecodeSdf(const std::string& b) {
    SdfContents c;
    size_t fh = 2;
    size_t data = Be32(b, fh + 36), vect = Be32(b, fh + 40), chan = Be32(b, fh + 44);
    size_t ydata = Be32(b, fh + 60);
    int32_t dataSize = int32_t(Be32(b, data + 2));
    EXPECT_EQ(Be16(b, data + 48), 3) << "the real files hold float32 values";
    int32_t points = dataSize <= 134 ? Be16(b, data + 30) : int32_t(Be32(b, data + 134));
    int32_t lastValid = dataSize <= 134 ? Be16(b, data + 32) : int32_t(Be32(b, data + 138));
    c.validPoints = int16_t(lastValid & 0xFFFF) + 1;
    c.complex = Be16(b, data + 52) != 0;
    bool windowCorrection = dataSize <= 114 || Be16(b, data + 132) != 0;
    int16_t domain = Be16(b, data + 26);
    size_t v = vect + Be32(b, vect + 2) * Be32(b, data + 60);
    size_t chanSize = Be32(b, chan + 2);
    double scale = 1.0;
    for (int k = 0; k < 2; ++k) {
        int16_t index = Be16(b, v + 10 + 2 * k);
        double power = Be16(b, v + 14 + 2 * k) / 48.0;
        if (index < 0 || power == 0.0) continue;
        size_t ch = chan + chanSize * size_t(index);
        double f = 1.0;
        if (windowCorrection && (domain == 0 || domain == 4)) {
            int16_t mode = Be16(b, ch + 66);
            if (mode == 0) f *= BeF32(b, ch + 84);
            if (mode == 2) f *= double(BeF32(b, ch + 84)) / BeF32(b, ch + 80);
        }
        float divisor = BeF32(b, ch + 138);
        if (divisor != 0.0f) f /= divisor;
        scale *= std::pow(f, power);
    }
    size_t count = size_t(points) * (c.complex ? 2 : 1) * size_t(Be16(b, data + 50));
    for (size_t k = 0; k < count; ++k)
        c.values.push_back(float(BeF32(b, ydata + 6 + 4 * k) * scale));
    return c;
}

// ---- A display file as written ---------------------------------------------------------

struct DisplayFile {
    bool ok = false;
    std::string version;  // empty without a version marker
    int16_t measGroup = -1, xtp = 0, numLines = 0;
    int32_t numPts = 0;
    std::vector<float> re, im;
};

DisplayFile ParseDisplay(const std::string& b) {
    DisplayFile d;
    if (b.size() < 46 || b.compare(23, 16, "Settings Header:") != 0) return d;
    size_t len = Le32(b, 39);
    std::string block = b.substr(43, len);
    size_t off = 0;
    if (Le16(block, 0) == -1) {
        d.version = std::string(block.c_str() + 2);
        off = 22;
    }
    d.measGroup = Le16(block, off);
    d.xtp = Le16(block, off + 2);
    d.numLines = Le16(block, off + 5);
    d.numPts = int32_t(Le32(block, off + 7));
    size_t vec = 43 + len + 1;
    if (Le16(b, vec) != 1) return d;
    vec += 2;
    if (b.compare(vec, 14, "Vector Header:") != 0 || b.compare(vec + 146, 12, "Vector Data:") != 0)
        return d;
    int32_t n = int32_t(Le32(b, vec + 14));
    if (n != d.numPts || b.size() != vec + 158 + 8 * size_t(n) + 1 || b.back() != '\n') return d;
    for (int32_t k = 0; k < n; ++k) {
        d.re.push_back(LeF32(b, vec + 158 + 8 * size_t(k)));
        d.im.push_back(LeF32(b, vec + 158 + 8 * size_t(k) + 4));
    }
    d.ok = true;
    return d;
}

// The display's points equal the SDF values, real values with imaginary part 0; beyond
// the first taken points (a spectrum cut to the display's lines) they are 0.
void ExpectPointsFromSdf(const DisplayFile& d, const SdfContents& s, const std::string& what,
                         int32_t taken = INT32_MAX) {
    int32_t fromFile = std::min<int32_t>(
        d.numPts, s.complex ? int32_t(s.values.size() / 2) : int32_t(s.values.size()));
    for (int32_t k = 0; k < fromFile; ++k) {
        float re = k >= taken ? 0.0f : s.complex ? s.values[2 * size_t(k)] : s.values[size_t(k)];
        float im = s.complex && k < taken ? s.values[2 * size_t(k) + 1] : 0.0f;
        ASSERT_EQ(d.re[size_t(k)], re) << what << " point " << k;
        ASSERT_EQ(d.im[size_t(k)], im) << what << " point " << k;
    }
}

std::string SharedSdf(const std::string& name) {
    return std::string(DX_SHARED_DATA) + "/sdf/" + name;
}

bool HaveSharedSdf() { return e2e::Exists(SharedSdf("HP35670A.DAT")); }

const char* const kRealFiles[] = {"HP35670A", "FRTONMAX", "FRTONMID", "FRTONMIN"};

// ---- Small SDF files built here (revision 3.0 layout) ----------------------------------

struct SdfSpec {
    int16_t measType = 0, dataType = 2;
    double centre = 6400.0, span = 12800.0, firstX = 0.0;
    std::vector<float> values;
    bool complex = false;
    int16_t channel = 0;  // -1: no channel header
    int16_t dataHeaders = 1;
    std::string trailing;  // bytes after the vector
};

std::string BuildSdf(const SdfSpec& s) {
    const size_t meas = 82, data = 238, vect = 386, chan = 404, ydata = 616;
    std::string b(ydata + 6, '\0');
    b[0] = 'B';
    b[1] = 'C';
    PutBe16(b, 2, 10);
    PutBe32(b, 4, 80);
    PutBe16(b, 8, 3);
    PutBe16(b, 2 + 24, s.dataHeaders);
    PutBe16(b, 2 + 26, 1);
    PutBe16(b, 2 + 28, 1);
    PutBe32(b, 2 + 36, data);
    PutBe32(b, 2 + 40, vect);
    PutBe32(b, 2 + 44, chan);
    for (int off : {48, 52, 56, 68, 72, 76}) PutBe32(b, 2 + size_t(off), 0xFFFFFFFFu);
    PutBe32(b, 2 + 60, ydata);
    PutBe16(b, meas, 11);
    PutBe32(b, meas + 2, 156);
    PutBe16(b, meas + 126, s.measType);
    PutBeF64(b, meas + 102, s.centre);
    PutBeF64(b, meas + 110, s.span);
    PutBe16(b, data, 12);
    PutBe32(b, data + 2, 148);
    PutBe16(b, data + 28, s.dataType);
    PutBe16(b, data + 48, 3);
    PutBe16(b, data + 50, 1);
    PutBe16(b, data + 52, s.complex);
    PutBe16(b, data + 64, 1);
    PutBe16(b, data + 66, 1);
    PutBeF64(b, data + 114, s.firstX);
    int32_t points = int32_t(s.values.size()) / (s.complex ? 2 : 1);
    PutBe32(b, data + 134, uint32_t(points));
    PutBe32(b, data + 138, uint32_t(points - 1));
    PutBe16(b, vect, 13);
    PutBe32(b, vect + 2, 18);
    PutBe16(b, vect + 10, s.channel);
    PutBe16(b, vect + 12, -1);
    PutBe16(b, vect + 14, 48);
    PutBe16(b, chan, 14);
    PutBe32(b, chan + 2, 212);
    PutBeF64(b, chan + 152, 1.0);
    PutBe16(b, chan + 64, 1);  // Hanning
    PutBe16(b, ydata, 17);
    for (float v : s.values) {
        b.resize(b.size() + 4);
        PutBeF32(b, b.size() - 4, v);
    }
    PutBe32(b, ydata + 2, uint32_t(b.size() - ydata));
    return b + s.trailing;
}

std::vector<float> Ramp(int n, float from = 1.0f) {
    std::vector<float> v;
    for (int k = 0; k < n; ++k) v.push_back(from + float(k));
    return v;
}

// The settings lines of a DATEXP export of a display file, up to its data, each after a
// line end; *dataLines gets the number of point lines.
std::string ExportSettings(const TempDir& dir, const std::string& display, int* dataLines) {
    e2e::RunResult r = e2e::Run("datexp", {display}, dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    std::string name = display.substr(0, display.find('.')) + ".ASC";
    std::string text = ReadFile(dir / name);
    size_t data = text.find("****DATA BEGINS****");
    EXPECT_NE(data, std::string::npos) << r.out;
    if (data == std::string::npos) return text;
    size_t heading = text.find('\n', data);
    size_t first = text.find('\n', heading + 1);
    *dataLines = 0;
    for (size_t at = first + 1; at < text.size(); at = text.find('\n', at) + 1) {
        ++*dataLines;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return "\r\n" + text.substr(0, data);  // every line, the first too, after a line end
}

// ---- The real files --------------------------------------------------------------------

TEST(TrcimpReal, ConvertsTheRealFiles) {
    NEED_OR_SKIP(HaveSharedSdf(), "the shared SDF files");
    struct Expect {
        const char* name;
        int16_t group;
        int16_t numLines;
        int32_t numPts;
        std::vector<std::string> lines;  // settings as DATEXP prints them
    } expects[] = {
        {"HP35670A",
         0,
         800,
         1024,
         {"Measure Group: FFT", "Measurement: FFT ch1", "Span: 6.4 kHz", "FFT Lines:  800 ",
          "Window: Flattop", "Averaging: Off", "# Avgs:    2"}},
        {"FRTONMAX",
         2,
         401,
         401,
         {"Measure Group: Swept Sine", "Measurement: Transfer Func.", "# of Points:  401",
          "Start: 20 Hz", "Stop: 20 kHz", "Type: Log"}},
        {"FRTONMID",
         2,
         401,
         401,
         {"Measure Group: Swept Sine", "Measurement: Transfer Func.", "# of Points:  401",
          "Start: 20 Hz", "Stop: 20 kHz", "Type: Log"}},
        {"FRTONMIN",
         2,
         401,
         401,
         {"Measure Group: Swept Sine", "Measurement: Transfer Func.", "# of Points:  401",
          "Start: 20 Hz", "Stop: 20 kHz", "Type: Log"}},
    };
    for (const Expect& e : expects) {
        TempDir dir;
        const std::string hostIn = SharedSdf(std::string(e.name) + ".DAT");
        std::string in = e2e::ArgPath(hostIn);
        std::string out = std::string(e.name) + ".46D";
        e2e::RunResult r = e2e::Run("trcimp", {in, out}, dir.path());
        EXPECT_EQ(r.code, 0) << e.name;
        // The 1600 lines of the HP35670A file are more than a display holds.
        std::string cut =
            e.group == 0 ? "\nWARNING: 1600 lines: the display keeps 800 lines, 0 Hz to 6.4 kHz"
                         : "";
        EXPECT_EQ(r.out, "\nReading SDF file: " + in + "\nCreating DX462 File: " + out + cut);

        DisplayFile d = ParseDisplay(ReadFile(dir / out));
        ASSERT_TRUE(d.ok) << e.name;
        EXPECT_EQ(d.version, "plat111 pao4");
        EXPECT_EQ(d.measGroup, e.group) << e.name;
        EXPECT_EQ(d.numLines, e.numLines) << e.name;
        EXPECT_EQ(d.numPts, e.numPts) << e.name;
        SdfContents s = DecodeSdf(ReadFile(hostIn));
        EXPECT_GE(s.validPoints, e.numPts > 1000 ? 1601 : 401) << e.name;
        ExpectPointsFromSdf(d, s, e.name, e.group == 0 ? 801 : INT32_MAX);

        int dataLines = 0;
        std::string settings = ExportSettings(dir, out, &dataLines);
        for (const std::string& line : e.lines)
            EXPECT_NE(settings.find("\r\n" + line + "\r\n"), std::string::npos)
                << e.name << ": " << line;
        EXPECT_EQ(dataLines, e.group == 0 ? e.numLines + 1 : e.numLines) << e.name;
    }
}

// The 1600-line spectrum of the HP35670A file through TRCIMP and DATEXP: the ASCII export
// lists the SDF's own first 801 frequencies (its first x value plus k times its line
// spacing) with the SDF's values.
TEST(TrcimpReal, WideSpectrumKeepsTheFrequenciesOfTheSdfFile) {
    NEED_OR_SKIP(HaveSharedSdf(), "the shared SDF files");
    TempDir dir;
    std::string sdf = ReadFile(SharedSdf("HP35670A.DAT"));
    size_t data = Be32(sdf, 2 + 36);
    bool wide = Be32(sdf, data + 2) > 114;  // older data headers hold float32 x fields
    double firstX = wide ? BeF64(sdf, data + 114) : BeF32(sdf, data + 34);
    double deltaX = wide ? BeF64(sdf, data + 122) : BeF32(sdf, data + 38);
    ASSERT_EQ(deltaX, 8.0);
    SdfContents s = DecodeSdf(sdf);

    e2e::RunResult r =
        e2e::Run("trcimp", {e2e::ArgPath(SharedSdf("HP35670A.DAT")), "HP.46D"}, dir.path());
    ASSERT_EQ(r.code, 0);
    e2e::RunResult x = e2e::Run("datexp", {"HP.46D", "HP.ASC"}, dir.path());
    ASSERT_EQ(x.code, 0) << x.out;
    std::string text = ReadFile(dir / "HP.ASC");
    size_t at = text.find("****DATA BEGINS****");
    ASSERT_NE(at, std::string::npos);
    at = text.find('\n', text.find('\n', at) + 1) + 1;  // past the column heading
    std::vector<std::pair<double, double>> points;
    for (size_t next; at < text.size(); at = next + 1) {
        next = text.find('\n', at);
        if (next == std::string::npos) next = text.size();
        double f, re;
        if (std::sscanf(text.c_str() + at, "%lf %lf", &f, &re) == 2) points.emplace_back(f, re);
    }
    ASSERT_EQ(points.size(), 801u);
    for (size_t k = 0; k < points.size(); ++k) {
        ASSERT_EQ(points[k].first, firstX + double(k) * deltaX) << "point " << k;
        ASSERT_NEAR(points[k].second, s.values[k], std::fabs(s.values[k]) * 1e-6) << "point " << k;
    }
}

// The platform version decides the settings a display file holds; every version's file
// is read back by DATEXP.
TEST(TrcimpReal, EveryPlatformVersionIsReadBack) {
    NEED_OR_SKIP(HaveSharedSdf(), "the shared SDF files");
    struct Case {
        const char* sw;
        const char* version;
    } cases[] = {{"/V111", "plat111 pao4"},
                 {"/V110", "plat110 pao3"},
                 {"/V109", "plat109 pao3"},
                 {"/V108", ""},
                 {"/V107", ""},
                 {"/V105", ""}};
    for (const Case& c : cases) {
        TempDir dir;
        e2e::RunResult r =
            e2e::Run("trcimp", {e2e::ArgPath(SharedSdf("FRTONMID.DAT")), "OUT.46D", c.sw},
                     dir.path());
        EXPECT_EQ(r.code, 0) << c.sw;
        DisplayFile d = ParseDisplay(ReadFile(dir / "OUT.46D"));
        ASSERT_TRUE(d.ok) << c.sw;
        EXPECT_EQ(d.version, c.version) << c.sw;
        int dataLines = 0;
        std::string settings = ExportSettings(dir, "OUT.46D", &dataLines);
        EXPECT_NE(settings.find("Measurement: Transfer Func.\r\n"), std::string::npos) << c.sw;
        EXPECT_EQ(dataLines, 401) << c.sw;
    }
}

// ---- Data of built files ---------------------------------------------------------------

TEST(Trcimp, PointsBeyondThoseReadAreZero) {
    TempDir dir;
    // A long FFT spectrum first, then one of 401 points shown as 400 lines (512 points):
    // the second display's points beyond 401 must not keep the first file's values.
    SdfSpec longer;
    longer.values = Ramp(1601, 1000.0f);
    SdfSpec shorter;
    shorter.values = Ramp(401);
    shorter.trailing = std::string(64, '\x41');
    WriteFile(dir / "A.DAT", BuildSdf(longer));
    WriteFile(dir / "B.DAT", BuildSdf(shorter));
    e2e::RunResult r = e2e::Run("trcimp", {"*.DAT"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "\nReading SDF file: A.DAT\nCreating DX462 File: A.46D"
              "\nWARNING: 1600 lines: the display keeps 800 lines, 0 Hz to 6.4 kHz"
              "\nReading SDF file: B.DAT\nCreating DX462 File: B.46D");
    DisplayFile a = ParseDisplay(ReadFile(dir / "A.46D"));
    DisplayFile b = ParseDisplay(ReadFile(dir / "B.46D"));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.numPts, 1024);  // of which the first 801 are read, at the SDF's spacing
    EXPECT_EQ(a.re[800], 1800.0f);
    EXPECT_EQ(a.re[801], 0.0f);
    ASSERT_EQ(b.numPts, 512);
    for (int k = 0; k < 512; ++k) {
        EXPECT_EQ(b.re[size_t(k)], k < 401 ? float(k + 1) : 0.0f) << k;
        EXPECT_EQ(b.im[size_t(k)], 0.0f) << k;
    }

    // An octave display holds one point more than its bands; that point is 0.0, not the
    // bytes behind the vector.
    SdfSpec octave;
    octave.measType = 5;
    octave.dataType = 11;
    octave.firstX = 16.0;
    octave.values = Ramp(12);
    octave.trailing = std::string(64, '\x41');
    WriteFile(dir / "OCT.SDF", BuildSdf(octave));
    r = e2e::Run("trcimp", {"OCT.SDF", "OCT.46D"}, dir.path());
    DisplayFile o = ParseDisplay(ReadFile(dir / "OCT.46D"));
    ASSERT_TRUE(o.ok) << r.out;
    ASSERT_EQ(o.numPts, 13);
    EXPECT_EQ(o.re[11], 12.0f);
    EXPECT_EQ(o.re[12], 0.0f);
    EXPECT_EQ(o.im[12], 0.0f);

    // Complex data are copied as read.
    SdfSpec swept;
    swept.measType = 2;
    swept.dataType = 4;
    swept.firstX = 10.0;
    swept.span = 990.0;
    swept.complex = true;
    swept.values = Ramp(22);
    WriteFile(dir / "SS.SDF", BuildSdf(swept));
    r = e2e::Run("trcimp", {"SS.SDF", "SS.46D"}, dir.path());
    DisplayFile ss = ParseDisplay(ReadFile(dir / "SS.46D"));
    ASSERT_TRUE(ss.ok) << r.out;
    ASSERT_EQ(ss.numPts, 11);
    EXPECT_EQ(ss.re[10], 21.0f);
    EXPECT_EQ(ss.im[10], 22.0f);
    int dataLines = 0;
    std::string settings = ExportSettings(dir, "OCT.46D", &dataLines);
    EXPECT_NE(settings.find("\r\nMeasure Group: Octave\r\n"), std::string::npos);
}

// ---- Messages and refusals -------------------------------------------------------------

TEST(Trcimp, RefusedFilesCreateNoOutput) {
    const std::string advice =
        "\nNo direct translation.  Use Trace load to put data"
        "\ndirectly into existing DX462 trace."
        "\nSee manual under: Load Trace Data";
    SdfSpec good;
    good.values = Ramp(401);
    struct Case {
        const char* what;
        std::string bytes;
        std::string messages;  // after "Reading SDF file: IN.DAT"
    } cases[] = {
        {"measurement type without a group",
         [&] {
             SdfSpec s = good;
             s.measType = 4;
             return BuildSdf(s);
         }(),
         advice + "\nSdfMeasHdr failed: Process aborted"},
        {"data type without a measurement",
         [&] {
             SdfSpec s = good;
             s.measType = 5;
             s.dataType = 2;
             return BuildSdf(s);
         }(),
         advice + "\nSdfDataHdr failed: Process aborted"},
        {"no SDF file", "XX" + BuildSdf(good).substr(2),
         "\nError opening input file: Process aborted"},
        {"cut inside the file header", BuildSdf(good).substr(0, 50),
         "\nError opening input file: Process aborted"},
        {"cut inside the measurement header", BuildSdf(good).substr(0, 120),
         "\nSdfMeasHdr failed: Process aborted"},
        {"cut inside the data header", BuildSdf(good).substr(0, 300),
         "\nSdfDataHdr failed: Process aborted"},
        {"cut inside the vector header", BuildSdf(good).substr(0, 390),
         "\nSdfVectHdr failed: Process aborted"},
        {"cut inside the channel header", BuildSdf(good).substr(0, 500),
         "\nSdfChanHdr failed: Process aborted"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "IN.DAT", c.bytes);
        e2e::RunResult r = e2e::Run("trcimp", {"IN.DAT", "OUT.46D"}, dir.path());
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_EQ(r.out, "\nReading SDF file: IN.DAT" + c.messages) << c.what;
        EXPECT_FALSE(e2e::Exists(dir / "OUT.46D")) << c.what;
    }
    // A file whose y data are cut short is converted to an empty display file.
    TempDir dir;
    std::string cut = BuildSdf(good);
    WriteFile(dir / "IN.DAT", cut.substr(0, cut.size() - 10));
    e2e::RunResult r = e2e::Run("trcimp", {"IN.DAT", "OUT.46D"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "\nReading SDF file: IN.DAT\nCreating DX462 File: OUT.46D"
              "\nSdfYdata failed: Process aborted");
    EXPECT_EQ(ReadFile(dir / "OUT.46D"), "");
}

TEST(Trcimp, MeasurementAndChannelNotes) {
    TempDir dir;
    SdfSpec two;
    two.values = Ramp(401);
    two.dataHeaders = 2;  // the second is never read
    WriteFile(dir / "TWO.DAT", BuildSdf(two));
    e2e::RunResult r = e2e::Run("trcimp", {"TWO.DAT", "TWO.46D"}, dir.path());
    EXPECT_EQ(r.out,
              "\nReading SDF file: TWO.DAT"
              "\nSdf file contains more than one measurement."
              "\nOnly first measurement is converted."
              "\nCreating DX462 File: TWO.46D");
    EXPECT_TRUE(ParseDisplay(ReadFile(dir / "TWO.46D")).ok);

    // Without a channel header the window stays at its choice for the measurement.
    SdfSpec corr;
    corr.dataType = 5;
    corr.channel = -1;
    corr.values = Ramp(801);
    WriteFile(dir / "CORR.DAT", BuildSdf(corr));
    r = e2e::Run("trcimp", {"CORR.DAT", "CORR.46D"}, dir.path());
    DisplayFile d = ParseDisplay(ReadFile(dir / "CORR.46D"));
    ASSERT_TRUE(d.ok) << r.out;
    int dataLines = 0;
    std::string settings = ExportSettings(dir, "CORR.46D", &dataLines);
    EXPECT_NE(settings.find("\r\nWindow: -T/4..T/4\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\r\nMeasurement: AutoCorr.1\r\n"), std::string::npos);
}

TEST(Trcimp, BatchStopsAtTheFirstRefusedFile) {
    TempDir dir;
    SdfSpec good;
    good.values = Ramp(401);
    SdfSpec bad = good;
    bad.measType = 8;
    WriteFile(dir / "A.DAT", BuildSdf(good));
    WriteFile(dir / "B.DAT", BuildSdf(bad));
    WriteFile(dir / "C.DAT", BuildSdf(good));
    WriteFile(dir / "D.TXT", BuildSdf(good));
    e2e::RunResult r = e2e::Run("trcimp", {"*.dat"}, dir.path());
    EXPECT_EQ(r.code, 2);  // B.DAT refused
    EXPECT_TRUE(e2e::Exists(dir / "A.46D"));
    EXPECT_FALSE(e2e::Exists(dir / "B.46D"));
    EXPECT_FALSE(e2e::Exists(dir / "C.46D"));
    EXPECT_FALSE(e2e::Exists(dir / "D.46D"));

    // A pattern with a directory: the outputs go beside the inputs.
    std::filesystem::create_directory(dir / "sub");
    WriteFile(dir / "sub/E.DAT", BuildSdf(good));
    r = e2e::Run("trcimp", {"sub\\*.dat"}, dir.path());
    EXPECT_EQ(r.out, "\nReading SDF file: sub\\E.DAT\nCreating DX462 File: sub\\E.46D");
    EXPECT_TRUE(ParseDisplay(ReadFile(dir / "sub/E.46D")).ok);

    r = e2e::Run("trcimp", {"*.XYZ"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\nError opening input file: Process aborted");

    // The output of a file over its own input is refused before anything is written.
    std::string before = ReadFile(dir / "A.DAT");
    r = e2e::Run("trcimp", {"A.DAT", "a.dat"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(ReadFile(dir / "A.DAT"), before);
    EXPECT_EQ(r.out.find("Creating DX462 File"), std::string::npos) << r.out;

    // An output in a directory that does not exist: the file object says why.
    r = e2e::Run("trcimp", {"A.DAT", "NOWHERE/A.46D"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out.find("Creating DX462 File"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Process aborted"), std::string::npos) << r.out;
}

TEST(Trcimp, ReadOnlyOutputIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    TempDir dir;
    SdfSpec good;
    good.values = Ramp(401);
    WriteFile(dir / "A.DAT", BuildSdf(good));
    // An earlier display file of that name, the only kind trcimp writes over.
    ASSERT_EQ(e2e::Run("trcimp", {"A.DAT", "A.46D"}, dir.path()).code, 0);
    std::string keep = ReadFile(dir / "A.46D");
    chmod((dir / "A.46D").c_str(), 0444);
    e2e::RunResult r = e2e::Run("trcimp", {"A.DAT", "A.46D"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "\nReading SDF file: A.DAT\nFile access denied: Process aborted");
    EXPECT_EQ(ReadFile(dir / "A.46D"), keep);
}

TEST(Trcimp, SecondSdfFileOfAnExpandedPatternIsKept) {
    // "trcimp *.DAT" with two matches reaches the program as an input and an output name.
    TempDir dir;
    SdfSpec good;
    good.values = Ramp(401);
    WriteFile(dir / "A.DAT", BuildSdf(good));
    const std::string second = BuildSdf(good);
    WriteFile(dir / "B.DAT", second);
    e2e::RunResult r = e2e::Run("trcimp", {"A.DAT", "B.DAT"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "\nReading SDF file: A.DAT"
              "\nOutput file B.DAT holds an SDF file, not a DX462 display file: not written "
              "over (an unquoted pattern may have been expanded by the shell into two names): "
              "Process aborted");
    EXPECT_EQ(ReadFile(dir / "B.DAT"), second);
}

TEST(Trcimp, ReadOnlyInputConverts) {
    // An SDF file the user may not write (read-only media, another owner's file) is only
    // read. The superuser may open any file for writing, so the program then runs as an
    // ordinary user.
    std::vector<std::string> prefix;
    // (A Windows build runs under Wine as it is: the file's attribute is what it opens by.)
    if (geteuid() == 0 && !e2e::TestingWindowsBuild()) {
        if (!e2e::Exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop the superuser";
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::ProgramPath("trcimp")};
    }
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    SdfSpec good;
    good.values = Ramp(401);
    WriteFile(dir / "A.DAT", BuildSdf(good));
    chmod((dir / "A.DAT").c_str(), 0444);
    std::vector<std::string> args = prefix;
    args.insert(args.end(), {"A.DAT", "A.46D"});
    e2e::RunResult r = e2e::Run(prefix.empty() ? "trcimp" : "/usr/bin/setpriv", args, dir.path());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "\nReading SDF file: A.DAT\nCreating DX462 File: A.46D");
    EXPECT_TRUE(ParseDisplay(ReadFile(dir / "A.46D")).ok);
}

// ---- Switches, ini file, help -----------------------------------------------------------

// Copies the program into dir, so that an ini file beside it belongs to this test alone.
std::string ProgramIn(const TempDir& dir) {
    std::string exe = dir / "trcimp";
    std::filesystem::copy_file(e2e::ProgramPath("trcimp"), exe,
                               std::filesystem::copy_options::overwrite_existing);
    return exe;
}

TEST(Trcimp, PlatformVersionFromIniAndCommandLine) {
    TempDir dir;
    std::string exe = ProgramIn(dir);
    SdfSpec good;
    good.values = Ramp(401);
    WriteFile(dir / "A.DAT", BuildSdf(good));
    // The ini file is found whatever the case of its name; a comment ends its line.
    WriteFile(dir / "TRCIMP.INI", "/V107 // /V111\r\n/B4\n");
    e2e::RunResult r = e2e::Run(exe, {"A.DAT", "A.46D"}, dir.path());
    std::string ini = e2e::ArgPath(dir.path() + "/trcimp.ini");
    for (char& ch : ini) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(r.out, "\nParsing " + ini +
                         "\nReading SDF file: A.DAT\nCreating DX462 File: A.46D\nProgram Finished");
    EXPECT_EQ(ParseDisplay(ReadFile(dir / "A.46D")).version, "");
    // The command line names 109: the version text follows it, the settings version
    // lowered by the ini file's 107 stays.
    r = e2e::Run(exe, {"A.DAT", "B.46D", "/V109"}, dir.path());
    DisplayFile d = ParseDisplay(ReadFile(dir / "B.46D"));
    ASSERT_TRUE(d.ok) << r.out;
    EXPECT_EQ(d.version, "plat109 pao2");
    int dataLines = 0;
    ExportSettings(dir, "B.46D", &dataLines);
    EXPECT_EQ(dataLines, 401);
    // 111 after the ini file's 107: the File List needs settings version 4, so a file of
    // the lowered version leaves it out and stays readable.
    r = e2e::Run(exe, {"A.DAT", "C.46D", "/V111"}, dir.path());
    d = ParseDisplay(ReadFile(dir / "C.46D"));
    ASSERT_TRUE(d.ok) << r.out;
    EXPECT_EQ(d.version, "plat111 pao2");
    dataLines = 0;
    std::string settings = ExportSettings(dir, "C.46D", &dataLines);
    EXPECT_NE(settings.find("Measure Group:"), std::string::npos) << settings;
    EXPECT_EQ(dataLines, 401);
}

TEST(Trcimp, HelpAndSwitches) {
    TempDir dir;
    e2e::RunResult help = e2e::Run("trcimp", {"/?"}, dir.path());
    EXPECT_EQ(help.code, 1);
    const std::string tail =
        "\n\nThis program converts an HP ver3.0 SDF file to"
        "\nan DX462 trace file."
        "\nYou need to check the version number of the platform code by"
        "\npressing the [system][show version] menu box on your DX462."
        "\nEnter that version number using the /Vxxx command line switch"
        "\nor put /Vxxx in a file called trcimp.ini"
        "\nIf the output file name is not included then the input"
        "\nfile name may contain wildcards (* and ?) and the output"
        "\nfile will have the same name with the extension of .46D"
        "\nUsage: TRCIMP inFile [outFile] [options]"
        "\n /Vxxx  where xxx is the version number of the platform code"
        "\n        for example, /V107"
        "\n /? help\n";
    ASSERT_GT(help.out.size(), tail.size());
    EXPECT_EQ(help.out.substr(help.out.size() - tail.size()), tail);
    std::string banner = help.out.substr(0, help.out.size() - tail.size());
    EXPECT_EQ(banner.substr(0, 2), "\n\n");
    EXPECT_NE(banner.find("   Revision 2.10"), std::string::npos) << banner;
    EXPECT_EQ(banner.find('\n', 2), std::string::npos) << banner;

    e2e::RunResult none = e2e::Run("trcimp", {}, dir.path());
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, help.out);
    EXPECT_EQ(e2e::Run("trcimp", {"-?"}, dir.path()).out, help.out);

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    } cases[] = {
        {{"/X"}, 1, "\n---Bad switch #X"},
        {{"/$"}, 1, "\n   Debug options:\n Generate paolst.txt:   1\n Test PAO list chksum:  2"},
        {{"A", "B", "C"}, 1, "\n---more than 2 file names C"},
        {{"//", "MISSING.DAT", "OUT.46D"},
         2,
         "\nReading SDF file: MISSING.DAT"
         "\nError opening input file: Process aborted"},
        {{"/B8", "MISSING.DAT", "OUT.46D"},
         2,
         "\nReading SDF file: MISSING.DAT"
         "\nError opening input file: Process aborted"
         "\nProgram Finished"},
    };
    for (const Case& c : cases) {
        e2e::RunResult r = e2e::Run("trcimp", c.args, dir.path());
        EXPECT_EQ(r.code, c.code) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
}

TEST(Trcimp, DebugFlagsRunSelfTestThenListing) {
    TempDir dir;
    e2e::RunResult r = e2e::Run("trcimp", {"/B3", "MISSING.DAT", "OUT.46D"}, dir.path());
    EXPECT_EQ(r.code, 2);
    size_t test = r.out.find("Running checksum test");
    size_t reading = r.out.find("Reading SDF file");
    EXPECT_NE(test, std::string::npos) << r.out;
    EXPECT_LT(test, reading);
    EXPECT_TRUE(e2e::Exists(dir / "paolst.txt"));
    EXPECT_EQ(r.out.substr(r.out.size() - 17), "\nProgram Finished");
}

}  // namespace
