// Capture/arb and waterfall files written as MAT and UFF: loaded by scipy and Octave and
// read by the dataset 58 reader, with the numbers of the ASCII export of the same file;
// a waterfall the universal file cannot carry is refused before the output exists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/capture.h"
#include "files/export_names.h"
#include "unit/display_fixture.h"
#include "unit/mat_loaders.h"
#include "unit/uff_reader.h"
#include "unit/waterfall_fixture.h"

namespace {

using namespace dxtest;
using wftest::Framed;
using wftest::Le16;
using wftest::Le32;

// A capture of kpts kilopoints at 65.54 kHz whose sample k is the integer k * 2047 - 2^30,
// a ramp over the whole range; blocks is what the file holds of its 2048-sample blocks.
std::string CaptureFile(int16_t kpts, int32_t blocks) {
    // Rate code 17 on base 1 is 262144 / 4 = 65536 Hz, since each code below 19 halves the base
    // rate. kCaptureRate below must stay in step with these two fields.
    CaptureHeader h;
    h.lenKpts = kpts;
    h.baseIdx = 1;
    h.rateCode = 17;
    uint8_t b[kCaptureHeaderLen];
    h.Encode(b);
    std::string file = std::string(FileSignature(kCapArbFile), kSignatureLen) + Le16(kCapArbFile) +
                       Framed(std::string(reinterpret_cast<char*>(b), kCaptureHeaderLen));
    // The loop writes 2048 * blocks samples whatever length the header promises. With two blocks
    // the last product is 4095 * 2047 = 8382465, so int32_t is wide enough; the cast to uint32_t
    // keeps the two's complement bits of the negative samples for Le32.
    for (int32_t k = 0; k < 2048 * blocks; ++k) file += Le32(uint32_t(k * 2047 - (1 << 30)));
    // A block is two kilopoints, so the closing byte is added once the samples reach the promised
    // length: CaptureFile(4, 2) has it, while CaptureFile(4, 1) stops after 2048 of 4096 samples
    // without it.
    return file + (blocks * 2 >= kpts ? "\xBA" : "");
}

constexpr double kCaptureRate = 65536.0;

float CaptureValue(int32_t k) { return CaptureSampleValue(k * 2047 - (1 << 30)); }

// The sample lines of a capture's ASCII export.
std::vector<std::string> SampleLines(const std::string& asc) {
    std::vector<std::string> lines = CrLfLines(asc);
    // Drops the seven lines that precede the samples; asc must hold at least that many for the
    // range to be valid.
    return std::vector<std::string>(lines.begin() + 7, lines.end());
}

// One trace of a waterfall's ASCII export: its number and point columns.
struct AscTrace {
    char display = 0;
    int number = -1;
    // The columns run in parallel, one entry per point; viewed stays empty when the export has
    // three columns, and TraceMatrix goes by that.
    std::vector<double> x, re, im, viewed;
};

// Walks the lines once: a trace title opens a new entry, and the number lines after it go to the
// entry opened last. The result is thus in file order, which the tests use as the expected order
// of matrices and datasets.
std::vector<AscTrace> AscTraces(const std::string& asc) {
    std::vector<AscTrace> traces;
    for (const std::string& l : CrLfLines(asc)) {
        AscTrace t;
        if (std::sscanf(l.c_str(), "-----Waterfall:%c Trace #%d", &t.display, &t.number) == 2) {
            traces.push_back(t);
            continue;
        }
        double v[4];
        int n = std::sscanf(l.c_str(), "%lf %lf %lf %lf", v, v + 1, v + 2, v + 3);
        // The test for an empty list guards back() below. Settings text and blank lines give fewer
        // than three numbers (sscanf returns EOF for a blank line), and the heading is also ruled
        // out by its word Real.
        if (traces.empty() || n < 3 || l.find("Real") != std::string::npos) continue;
        AscTrace& c = traces.back();
        c.x.push_back(v[0]);
        c.re.push_back(v[1]);
        c.im.push_back(v[2]);
        if (n == 4) c.viewed.push_back(v[3]);
    }
    return traces;
}

// The matrix a trace of the ASCII export must give.
Matrix TraceMatrix(const std::string& name, const AscTrace& t) {
    Matrix m;
    m.name = name;
    // x and the viewed values are real, but a complex matrix needs an imaginary part for these
    // columns too, so they get zeros of the same length.
    std::vector<double> zeros(t.x.size(), 0.0);
    m.re = {t.x, t.re};
    m.im = {zeros, t.im};
    if (!t.viewed.empty()) {
        m.re.push_back(t.viewed);
        m.im.push_back(zeros);
    }
    return m;
}

// Each test converts files inside its own scratch directory, starting from fresh settings. The
// converter reads its settings and options from globals, so tests call FreshSettings between
// conversions that must not influence each other.
class BufferFormats : public ::testing::Test {
protected:
    void SetUp() override { FreshSettings(); }
    void TearDown() override {
        FreeModalFile();
        FreshSettings();
    }

    // The conversion with the given output format (0 ASCII, 1 UFF, 2 MAT) and ranges.
    Conversion Run(const std::string& in, const std::string& out, int16_t format) {
        exportOptions.outFormat = format;
        Conversion c = Convert(in, out);
        exportOptions.outFormat = 0;
        return c;
    }

    void CheckMat(const std::string& mat, const std::vector<Matrix>& want) {
        NEED_LOADER(HaveScipy(), "python3-scipy");
        NEED_LOADER(HaveOctave(), "octave-cli");
        EXPECT_EQ(ScipyVerdict(mat, want, dir.path()), "");
        EXPECT_EQ(OctaveVerdict(mat, want), "");
    }

    // A waterfall file of the live settings, then the settings of a fresh program.
    void SaveWaterfall(const std::string& name, const wftest::WfFile& f) {
        // BuildWaterfall takes the settings that are live now, so a test changes them before this
        // call. The reset after it makes the conversion get them from the file, and is the reason
        // why tests set their trace ranges only after saving.
        SaveBytes(name, wftest::BuildWaterfall(f));
        FreshSettings();
    }

    static wftest::WfSide Fft(uint32_t traces, int16_t xtp = 1, int32_t points = 512) {
        wftest::WfSide s;
        s.traces = traces;
        s.xtp = xtp;
        s.pointsPerTrace = points;
        return s;
    }

    ScratchDir dir;
    // Built from dir, so it has to be declared after it: members are constructed in this order and
    // destroyed in reverse. The tests can then use bare file names.
    InDir here{dir.path()};
};

TEST_F(BufferFormats, CaptureAsMatIsTimeAndSampleColumns) {
    SaveBytes("CAP.46C", CaptureFile(4, 2));
    Conversion asc = Run("CAP.46C", "CAP.ASC", 0);
    Conversion mat = Run("CAP.46C", "CAP.MAT", 2);
    ASSERT_EQ(mat.result, 0) << mat.console;
    // The header lines reach the console only; the file is one 4096 x 2 single matrix.
    EXPECT_NE(mat.console.find("Sampling Freq: 65.54 kHz"), std::string::npos);
    // 20 bytes of matrix header, 4 for the name cap with its NUL, and two columns of 4096
    // four-byte floats: 32792 in all.
    EXPECT_EQ(mat.out.size(), 20u + 4 + 2 * 4096 * 4);
    EXPECT_EQ(GetLE32(reinterpret_cast<const uint8_t*>(mat.out.data())), 10u);

    std::vector<std::string> lines = SampleLines(asc.out);
    ASSERT_EQ(lines.size(), 4096u);
    Matrix m;
    m.name = "cap";
    m.complex = false;
    m.re.resize(2);
    for (int32_t k = 0; k < 4096; ++k) {
        // Expected values pass through float because the file holds single precision. Dividing k
        // by 65536 loses nothing in a float for k below 4096.
        m.re[0].push_back(double(float(k / kCaptureRate)));
        m.re[1].push_back(double(CaptureValue(k)));
        // The same sample as the text export writes it.
        char text[32];
        std::snprintf(text, sizeof text, "%15.7f", double(CaptureValue(k)));
        ASSERT_EQ(lines[size_t(k)], text) << k;
    }
    CheckMat("CAP.MAT", {m});
}

TEST_F(BufferFormats, CaptureThatEndsEarlyKeepsItsShapeWithNaN) {
    SaveBytes("CUT.46C", CaptureFile(4, 1));
    Conversion mat = Run("CUT.46C", "CUT.MAT", 2);
    EXPECT_NE(mat.console.find("\nProblem reading data: process aborted"), std::string::npos);
    // Same size as for the complete capture: the row count comes from the header, not from the
    // samples found.
    EXPECT_EQ(mat.out.size(), 20u + 4 + 2 * 4096 * 4);
    Matrix m;
    m.name = "cut";
    m.complex = false;
    m.re.resize(2);
    for (int32_t k = 0; k < 4096; ++k) {
        m.re[0].push_back(double(float(k / kCaptureRate)));
        // Time goes on to the last row; only the sample column turns to NaN, from row 2048 on.
        m.re[1].push_back(k < 2048 ? double(CaptureValue(k)) : std::nan(""));
    }
    CheckMat("CUT.MAT", {m});
}

TEST_F(BufferFormats, CaptureAsUffIsOneTimeResponse) {
    SaveBytes("CAP.46C", CaptureFile(4, 2));
    const struct {
        const char* what;
        const char* modal;  // the /P fields, or none
        const char* resp;
        int respNum, respDir;
    } cases[] = {
        {"no nodes given: the defaults, no questions", nullptr, "NONE      ", 1, 0},
        {"nodes from /P", "HEAD,7,3,BASE,2,-3", "HEAD      ", 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSettings();
        if (c.modal) {
            exportOptions.outFormat = 1;
            ASSERT_EQ(datexp::DoSwitch((std::string("/P") + c.modal).c_str()), 0);
        }
        Conversion uff = Run("CAP.46C", "CAP.UFF", 1);
        ASSERT_EQ(uff.result, 0) << uff.console;
        EXPECT_EQ(uff.console.find("Enter modal parameters"), std::string::npos);
        std::vector<std::string> lines = CrLfLines(uff.out);
        Dataset58 d = ParseDataset(lines);
        EXPECT_EQ(d.functionType, 1);
        EXPECT_EQ(d.respName, c.resp);
        EXPECT_EQ(d.respNum, c.respNum);
        EXPECT_EQ(d.respDir, c.respDir);
        EXPECT_EQ(d.ordinate, 2);  // real, single precision
        EXPECT_EQ(d.count, 4096);
        EXPECT_EQ(d.xMin, 0.0);
        EXPECT_NEAR(d.xInc, 1.0 / kCaptureRate, 1e-5 / kCaptureRate);
        EXPECT_EQ(d.abscissaKind, 17);  // time
        EXPECT_EQ(d.linesUsed, lines.size());
        ASSERT_EQ(d.values.size(), 4096u);
        // The tolerance is absolute, 6.25e-6: five parts in a million of the largest magnitude,
        // 1.25, which sample 0 reaches with -2^30.
        for (size_t k = 0; k < 4096; ++k)
            ASSERT_NEAR(d.values[k], CaptureValue(int32_t(k)), 5e-6 * 1.25) << k;
    }
}

TEST_F(BufferFormats, WaterfallTracesAsMatricesWithTheAsciiNumbers) {
    wftest::WfFile f;
    f.side[0] = Fft(5);
    f.side[1] = Fft(2, 3, 256);  // a capture waterfall: time traces
    cat::FftLines(1).set(0);
    SaveWaterfall("WF.46W", f);
    // Both ends of a range are included: traces 1 to 3 of A and 0 to 1 of B make the five traces
    // expected below.
    exportOptions.wfFirst[0] = 1, exportOptions.wfLast[0] = 3;
    exportOptions.wfFirst[1] = 0, exportOptions.wfLast[1] = 1;
    Conversion asc = Run("WF.46W", "WF.ASC", 0);
    std::vector<AscTrace> t = AscTraces(asc.out);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].x.size(), 402u);  // 400 lines: points 0 to 401
    EXPECT_EQ(t[3].x.size(), 256u);

    FreshSettings();
    exportOptions.wfFirst[0] = 1, exportOptions.wfLast[0] = 3;
    exportOptions.wfFirst[1] = 0, exportOptions.wfLast[1] = 1;
    Conversion mat = Run("WF.46W", "WF.MAT", 2);
    ASSERT_EQ(mat.result, 0) << mat.console;
    EXPECT_NE(mat.console.find("-----Waterfall:A Trace #3 Data -----"), std::string::npos);
    EXPECT_EQ(mat.out.find("Meas"), std::string::npos);  // no settings text in the file
    std::vector<Matrix> want;
    for (const AscTrace& a : t)
        want.push_back(TraceMatrix(
            std::string(1, char(a.display - 'A' + 'a')) + "_" + std::to_string(a.number), a));
    // Within a display the highest trace number comes first: a_3, a_2, a_1, then b_1, b_0. The two
    // checks pin the ends of that order before the loaders compare the contents.
    ASSERT_EQ(want[0].name, "a_3");
    ASSERT_EQ(want[4].name, "b_0");
    CheckMat("WF.MAT", want);

    // The same traces appended again keep apart from the first ones.
    FreshSettings();
    // Appending trace 3 of A meets a name already in the file, so the new matrix becomes a_3_2 and
    // the five earlier names remain.
    exportOptions.openMode = 2;
    exportOptions.showViewed = 0;
    exportOptions.wfFirst[0] = 3, exportOptions.wfLast[0] = 3;
    ASSERT_EQ(Run("WF.46W", "WF.MAT", 2).result, 0);
    EXPECT_EQ(ReadMatNames("WF.MAT"),
              (std::set<std::string>{"a_3", "a_2", "a_1", "b_1", "b_0", "a_3_2"}));
}

TEST_F(BufferFormats, WaterfallTracesAsDatasets) {
    wftest::WfFile f;
    f.side[0] = Fft(3);
    f.side[1] = Fft(1, 3, 256);
    cat::FftLines(1).set(0);
    SaveWaterfall("WF.46W", f);
    auto ranges = [] {
        exportOptions.wfFirst[0] = 0, exportOptions.wfLast[0] = 2;
        exportOptions.wfFirst[1] = 0, exportOptions.wfLast[1] = 0;
    };
    ranges();
    std::vector<AscTrace> t = AscTraces(Run("WF.46W", "WF.ASC", 0).out);
    ASSERT_EQ(t.size(), 4u);
    FreshSettings();
    ranges();
    Conversion uff = Run("WF.46W", "WF.UFF", 1);
    ASSERT_EQ(uff.result, 0) << uff.console;
    std::vector<std::string> lines = CrLfLines(uff.out);
    // Line where the next dataset starts. Datasets follow each other directly, so adding linesUsed
    // leads from one to the next, and the last check finds no lines left over.
    size_t at = 0;
    for (const AscTrace& a : t) {
        SCOPED_TRACE(std::string(1, a.display) + std::to_string(a.number));
        Dataset58 d = ParseDataset(lines, at);
        at += d.linesUsed;
        bool time = a.display == 'B';
        EXPECT_EQ(d.functionType, time ? 1 : 12);  // Time 2; FFT ch1 spectrum
        EXPECT_EQ(d.abscissaKind, time ? 17 : 18);
        EXPECT_EQ(d.ordinate, 5);  // complex single precision
        ASSERT_EQ(size_t(d.count), a.x.size());
        EXPECT_NEAR(d.xMin, a.x[0], 1e-9);
        EXPECT_NEAR(d.xInc, a.x[1] - a.x[0], 1e-5 * (a.x[1] - a.x[0]));
        for (size_t k = 0; k < a.x.size(); ++k) {
            // Values are stored as real, imaginary pairs: point k is at 2k and 2k + 1. The
            // tolerance is relative, so a zero in the text must be an exact zero in the dataset.
            ASSERT_NEAR(d.values[2 * k], a.re[k], 1e-5 * std::fabs(a.re[k])) << k;
            ASSERT_NEAR(d.values[2 * k + 1], a.im[k], 1e-5 * std::fabs(a.im[k])) << k;
        }
    }
    EXPECT_EQ(at, lines.size());
}

TEST_F(BufferFormats, WaterfallWithoutFunctionTypeIsRefusedBeforeTheOutputExists) {
    const struct {
        const char* what;
        int display;
        std::function<void()> settings;
        int16_t xtp;  // the display's x-axis type
        int32_t points;
        const char* measurement;
    } cases[] = {
        {"swept sine", 0,
         [] {
             cat::MeasureGroup(0).set(2);
             cat::Measurement(0).set(33);  // "Transfer Func." of the swept sine
             cat::Measurement(0).setRow(2);
             cat::NumPoints(0).set(50);
         },
         4, 50, "Transfer Func."},
        {"octave captures on B", 1, [] { cat::MeasureGroup(1).set(1); }, 3, 20, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshSettings();
        // The order matters: the reset would undo the case's settings, and SaveWaterfall has to
        // find them live.
        c.settings();
        wftest::WfFile f;
        f.side[c.display].traces = 2;
        f.side[c.display].xtp = c.xtp;
        f.side[c.display].pointsPerTrace = c.points;
        f.side[c.display].octPoints = int16_t(c.points);
        if (c.display == 1) f.side[0] = Fft(1);  // A could be written, B cannot
        SaveWaterfall("WF.46W", f);
        exportOptions.wfFirst[0] = exportOptions.wfFirst[1] = 0;
        // The previous case leaves a WF.UFF behind, which would make the check for no output fail.
        std::remove("WF.UFF");
        Conversion uff = Run("WF.46W", "WF.UFF", 1);
        EXPECT_NE(uff.result, 0);
        EXPECT_FALSE(e2e::Exists("WF.UFF"));
        char display = char('A' + c.display);
        EXPECT_NE(uff.console.find(std::string("as UFF (no function type)")), std::string::npos)
            << uff.console;
        EXPECT_NE(uff.console.find(std::string("of display ") + display), std::string::npos);
        if (c.measurement) {
            EXPECT_NE(uff.console.find(std::string("the ") + c.measurement + " measurement"),
                      std::string::npos);
        }
        EXPECT_NE(uff.console.find("\nProcess aborted"), std::string::npos);
        // An output of that name from before stays as it was.
        SaveBytes("WF.UFF", "earlier");
        FreshSettings();
        exportOptions.wfFirst[0] = exportOptions.wfFirst[1] = 0;
        // The result was checked above; here the content of the file tells whether the refused run
        // touched it.
        Run("WF.46W", "WF.UFF", 1);
        EXPECT_EQ(ReadBytes("WF.UFF"), "earlier");
        // As MAT the same file is written.
        FreshSettings();
        exportOptions.wfFirst[0] = exportOptions.wfFirst[1] = 0;
        exportOptions.wfLast[0] = exportOptions.wfLast[1] = 1;
        Conversion mat = Run("WF.46W", "WF.MAT", 2);
        EXPECT_EQ(mat.result, 0) << mat.console;
        EXPECT_FALSE(ReadMatNames("WF.MAT").empty());
    }
}

}  // namespace
