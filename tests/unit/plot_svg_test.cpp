// The plots of datexp /G read back: the values a display plot draws are the x values and
// viewed values of the ASCII export of the same file, the capture envelope holds the
// minimum and maximum of the exported samples of each pixel column, a waterfall draws the
// traces the text export writes, and analyser text reaches the SVG as escaped Unicode.
#include "files/plot_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datexp.h"
#include "files/svg.h"
#include "unit/display_fixture.h"
#include "unit/plot_test_util.h"
#include "unit/waterfall_fixture.h"

namespace {

using dxtest::Conversion;
using dxtest::DisplaySpec;
using plottest::CurveGroups;
using plottest::DataRows;

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override { dxtest::FreshSettings(); }
    void TearDown() override { dxtest::FreshSettings(); }

    // The file converted to ASCII text and to a plot, in the same state of the lists.
    void Both(const std::string& in, std::string* asc, std::string* svg) {
        exportOptions.outFormat = 0;
        Conversion a = dxtest::Convert(in, dir / "OUT.ASC");
        ASSERT_EQ(a.result, 0) << a.console;
        exportOptions.outFormat = kPlotFormat;
        Conversion s = dxtest::Convert(in, dir / "OUT.SVG");
        ASSERT_EQ(s.result, 0) << s.console;
        *asc = a.out;
        *svg = s.out;
    }

    e2e::TempDir dir;
};

// The data blocks of a display export, one per vector.
std::vector<std::vector<std::vector<double>>> Blocks(const std::string& asc) {
    std::vector<std::vector<std::vector<double>>> out;
    const std::string mark = "****DATA BEGINS****";
    for (size_t at = asc.find(mark); at != std::string::npos;) {
        size_t next = asc.find(mark, at + 1);
        out.push_back(
            DataRows(asc.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        at = next;
    }
    return out;
}

TEST_F(PlotTest, DisplayCurvesDrawTheViewedValuesOfTheTextExport) {
    auto rotating = [](int32_t i, float* re, float* im) {
        *re = float(std::cos(0.45 * i) * (1 + 0.01 * i));
        *im = float(std::sin(0.45 * i) * (1 + 0.01 * i));
    };
    struct Case {
        const char* what;
        DisplaySpec spec;
        dxtest::PointFn points;
        bool logX, bars;
        double yScale;  // phases are drawn in degrees
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, DisplaySpec s, dxtest::PointFn f, bool logX, bool bars,
                   double scale) {
        cases.push_back({what, s, f, logX, bars, scale});
    };
    DisplaySpec s;
    add("log mag spectrum", s, dxtest::DefaultPoint, false, false, 1);
    s.view = 1;
    s.lines = 0;
    add("linear mag, 100 lines", s, dxtest::DefaultPoint, false, false, 1);
    s = DisplaySpec{};
    s.view = 5;
    add("phase", s, rotating, false, false, kRadToDeg);
    s.view = 6;
    add("unwrapped phase", s, rotating, false, false, kRadToDeg);
    s = DisplaySpec{};
    s.meas = 3;  // a time record
    s.view = 3;
    add("real part against time", s, rotating, false, false, 1);
    s = DisplaySpec{};
    s.meas = 11;  // a correlation, on a lag axis
    s.view = 3;
    add("lag", s, rotating, false, false, 1);
    s = DisplaySpec{};
    s.group = 1;
    s.meas = 21;
    s.more = [] {
        cat::OctaveResolution().set(1);
        cat::OctaveSpan().setOctaves(1, 11);
    };
    add("third-octave bars", s, dxtest::DefaultPoint, true, true, 1);
    s = DisplaySpec{};
    s.group = 2;
    s.meas = 30;
    s.more = [] {
        cat::NumPoints().set(50);
        cat::SweepStart().set(100.0f);
        cat::SweepStop().set(20000.0f);
        cat::SweepType().set(1);
    };
    add("logarithmic sweep", s, dxtest::DefaultPoint, true, false, 1);
    s.more = [] {
        cat::NumPoints().set(30);
        cat::SweepStart().set(5000.0f);
        cat::SweepStop().set(1000.0f);
        cat::SweepType().set(0);
    };
    s.view = 2;
    add("linear sweep, Mag2", s, dxtest::DefaultPoint, false, false, 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dxtest::FreshSettings();
        std::string in = dir / "IN.46D";
        dxtest::WriteDisplayFile(in, c.spec, c.points);
        std::string asc, svg;
        Both(in, &asc, &svg);
        std::vector<std::vector<double>> rows = DataRows(asc);
        ASSERT_FALSE(rows.empty());
        std::vector<plottest::Group> groups = CurveGroups(svg);
        ASSERT_EQ(groups.size(), 1u);
        const plottest::Group& g = groups[0];
        EXPECT_EQ(g.x.log, c.logX);
        // What a log axis cannot show (the octave display's last point, at 0 Hz) is left
        // out; everything else is drawn, in order.
        std::vector<std::vector<double>> shown;
        for (const auto& r : rows)
            if (!c.logX || r[0] > 0) shown.push_back(r);
        std::vector<std::pair<double, double>> drawn;
        if (c.bars) {
            for (const plottest::Element& e : g.elements) {
                ASSERT_EQ(e.tag, "rect");
                double x = std::stod(e.Get("x")), w = std::stod(e.Get("width"));
                drawn.emplace_back(x + w / 2, std::stod(e.Get("y")));
            }
        } else {
            ASSERT_EQ(g.elements.size(), 1u);
            drawn = g.elements[0].Points();
        }
        ASSERT_EQ(drawn.size(), shown.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            double x = g.x.Value(drawn[i].first), y = g.y.Value(drawn[i].second);
            if (c.bars)  // the centre of a bar: two rounded numbers
                EXPECT_NEAR(drawn[i].first, g.x.Pixel(shown[i][0]), 0.011) << i;
            else
                EXPECT_TRUE(g.x.Near(x, shown[i][0])) << i << ": x " << x << " vs " << shown[i][0];
            double want = shown[i][3] * c.yScale;
            EXPECT_TRUE(g.y.Near(y, want)) << i << ": y " << y << " vs " << want;
        }
        EXPECT_EQ(svg.find("<script"), std::string::npos);
        EXPECT_EQ(svg.find("href"), std::string::npos);
    }
}

TEST_F(PlotTest, TwoVectorsStandOneAboveTheOther) {
    std::string in = dir / "IN.46D";
    std::string one = dxtest::WriteDisplayFile(in, DisplaySpec{});
    dxtest::SaveBytes(in, dxtest::TwoVectors(one, 3.0f));
    std::string asc, svg;
    Both(in, &asc, &svg);
    auto blocks = Blocks(asc);
    auto groups = CurveGroups(svg);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_EQ(groups.size(), 2u);
    // The second panel below the first.
    EXPECT_GT(groups[1].y.p0, groups[0].y.p0 + 200);
    for (size_t k = 0; k < 2; ++k) {
        auto pts = groups[k].elements.at(0).Points();
        ASSERT_EQ(pts.size(), blocks[k].size());
        for (size_t i = 0; i < pts.size(); i += 37)
            EXPECT_TRUE(groups[k].y.Near(groups[k].y.Value(pts[i].second), blocks[k][i][3]))
                << k << " " << i;
    }
    // Different colours for the two vectors.
    EXPECT_NE(groups[0].elements[0].Get("stroke"), groups[1].elements[0].Get("stroke"));
}

TEST_F(PlotTest, NyquistAndNicholsAreXyCurves) {
    auto circle = [](int32_t i, float* re, float* im) {
        *re = float(0.5 + 0.5 * std::cos(0.02 * i));
        *im = float(-0.5 * std::sin(0.02 * i));
    };
    std::string in = dir / "IN.46D";
    // The same points in the views the Nichols chart combines, as the text export has them.
    DisplaySpec s;
    s.view = 0;
    dxtest::WriteDisplayFile(in, s, circle);
    std::string mag, phase, svg;
    Both(in, &mag, &svg);
    s.view = 5;
    dxtest::WriteDisplayFile(in, s, circle);
    Both(in, &phase, &svg);
    auto magRows = DataRows(mag), phaseRows = DataRows(phase);

    for (int16_t view : {7, 8}) {
        SCOPED_TRACE(view);
        dxtest::FreshSettings();
        s.view = view;
        dxtest::WriteDisplayFile(in, s, circle);
        exportOptions.outFormat = kPlotFormat;
        Conversion c = dxtest::Convert(in, dir / "OUT.SVG");
        ASSERT_EQ(c.result, 0);
        // The plot shows these views: no message that they are left out.
        EXPECT_EQ(c.console.find("viewed data not shown"), std::string::npos);
        auto g = CurveGroups(c.out).at(0);
        auto pts = g.elements.at(0).Points();
        ASSERT_EQ(pts.size(), magRows.size());
        for (size_t i = 0; i < pts.size(); i += 13) {
            double x = g.x.Value(pts[i].first), y = g.y.Value(pts[i].second);
            double wantX = view == 7 ? magRows[i][1] : phaseRows[i][3] * kRadToDeg;
            double wantY = view == 7 ? magRows[i][2] : magRows[i][3];
            EXPECT_TRUE(g.x.Near(x, wantX)) << i << " " << x << " " << wantX;
            EXPECT_TRUE(g.y.Near(y, wantY)) << i << " " << y << " " << wantY;
        }
    }
}

// A display on octave bands or a logarithmic sweep viewed as Nyquist or Nichols diagram is
// still one value against another: a linear x axis holding every point, negative ones
// included, and no bars (the bands' edges belong to a frequency axis).
TEST_F(PlotTest, NyquistAndNicholsOfOctaveAndLogSweepDisplaysUseALinearAxis) {
    auto circle = [](int32_t i, float* re, float* im) {
        *re = float(std::cos(0.3 * i));
        *im = float(std::sin(0.3 * i));
    };
    DisplaySpec octave;
    octave.group = 1;
    octave.meas = 21;
    octave.more = [] {
        cat::OctaveResolution().set(1);
        cat::OctaveSpan().setOctaves(1, 11);
    };
    DisplaySpec sweep;
    sweep.group = 2;
    sweep.meas = 30;
    sweep.more = [] {
        cat::NumPoints().set(50);
        cat::SweepStart().set(100.0f);
        cat::SweepStop().set(20000.0f);
        cat::SweepType().set(1);
    };
    const std::string in = dir / "IN.46D";
    for (DisplaySpec* spec : {&octave, &sweep}) {
        for (int16_t view : {7, 8}) {
            SCOPED_TRACE(std::string(spec == &octave ? "octave" : "log sweep") + " view " +
                         std::to_string(view));
            dxtest::FreshSettings();
            spec->view = view;
            dxtest::WriteDisplayFile(in, *spec, circle);
            std::string asc, svg;
            Both(in, &asc, &svg);
            auto rows = DataRows(asc);
            ASSERT_FALSE(rows.empty());
            auto groups = CurveGroups(svg);
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_FALSE(groups[0].x.log);
            EXPECT_EQ(svg.find("class=\"bar\""), std::string::npos);
            ASSERT_FALSE(groups[0].elements.empty());
            EXPECT_EQ(groups[0].elements[0].Points().size(), rows.size());
        }
    }
}

// A capture file of lenKpts kilopoints with the samples given.
std::string CaptureFile(int16_t lenKpts, const std::vector<int32_t>& samples) {
    CaptureHeader h;
    h.lenKpts = lenKpts;
    h.baseIdx = 1;
    h.rateCode = 19;
    uint8_t b[kCaptureHeaderLen];
    h.Encode(b);
    std::string body(reinterpret_cast<char*>(b), kCaptureHeaderLen);
    std::string file = std::string(FileSignature(kCapArbFile), kSignatureLen) +
                       wftest::Le16(kCapArbFile) + wftest::Framed(body);
    for (int32_t v : samples) file += wftest::Le32(uint32_t(v));
    return file;
}

TEST_F(PlotTest, CaptureEnvelopeHoldsEachColumnsExtremesAndMarksClipping) {
    const int32_t n = 8192;
    const int32_t full = (1 << 30) - 1;
    std::vector<int32_t> samples;
    for (int32_t i = 0; i < n; ++i) {
        double v = 1.3 * std::sin(2 * 3.14159265358979 * 5 * i / n) + 0.05 * std::sin(i * 1.7);
        samples.push_back(int32_t(std::max(-1.0, std::min(1.0, v / 1.25)) * full));
    }
    std::string in = dir / "IN.46C";
    e2e::WriteFile(in, CaptureFile(8, samples));
    std::string asc, svg;
    Both(in, &asc, &svg);
    // The exported samples: one number a line after the header lines.
    std::vector<double> values;
    for (size_t p = 0; p < asc.size();) {
        size_t e = asc.find("\r\n", p);
        std::string line = asc.substr(p, e - p);
        p = e + 2;
        if (line.size() == 15) values.push_back(std::stod(line));
    }
    ASSERT_EQ(values.size(), size_t(n));

    auto g = CurveGroups(svg).at(0);
    ASSERT_NE(g.Find("polygon"), nullptr);
    auto pts = g.Find("polygon")->Points();
    size_t cols = pts.size() / 2;
    ASSERT_GT(cols, 500u);
    size_t clippedCols = 0;
    for (size_t c = 0; c < cols; ++c) {
        double lo = 1e9, hi = -1e9;
        bool clip = false;
        // Sample i falls in column floor(i * cols / n).
        for (size_t i = (c * n + cols - 1) / cols; i < ((c + 1) * n + cols - 1) / cols; ++i) {
            lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
            clip = clip || std::fabs(values[i]) >= 1.25;
        }
        clippedCols += clip;
        EXPECT_TRUE(g.y.Near(g.y.Value(pts[c].second), hi)) << c;
        EXPECT_TRUE(g.y.Near(g.y.Value(pts[2 * cols - 1 - c].second), lo)) << c;
    }
    ASSERT_GT(clippedCols, 0u);
    size_t marks = 0;
    for (size_t at = svg.find("class=\"clip\""); at != std::string::npos;
         at = svg.find("class=\"clip\"", at + 1))
        ++marks;
    EXPECT_EQ(marks, clippedCols);
    EXPECT_NE(svg.find("clipped at full scale"), std::string::npos);
    // The header lines stay off the plot file.
    EXPECT_EQ(svg.find("Time:    "), std::string::npos);
}

TEST_F(PlotTest, CaptureTimeAxisAndEmptyCaptures) {
    std::vector<int32_t> samples(2048);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int32_t(i) * 1000;
    std::string in = dir / "IN.46C";
    e2e::WriteFile(in, CaptureFile(2, samples));
    exportOptions.outFormat = kPlotFormat;
    Conversion c = dxtest::Convert(in, dir / "OUT.SVG");
    auto g = CurveGroups(c.out).at(0);
    // The axis spans the buffer's duration at its sampling frequency; the last column
    // ends at the last sample.
    EXPECT_EQ(g.x.lo, 0.0);
    EXPECT_DOUBLE_EQ(g.x.hi, 2048 / 262144.0);
    ASSERT_NE(g.Find("polygon"), nullptr);
    auto pts = g.Find("polygon")->Points();
    EXPECT_TRUE(
        g.y.Near(g.y.Value(pts[pts.size() / 2 - 1].second), CaptureSampleValue(samples[2047])));
    EXPECT_EQ(c.out.find("clipped"), std::string::npos);

    // One kilopoint exports no block of samples.
    e2e::WriteFile(in, CaptureFile(1, std::vector<int32_t>(1024, 5)));
    c = dxtest::Convert(in, dir / "OUT.SVG");
    EXPECT_EQ(c.result, 0);
    EXPECT_NE(c.out.find(">no samples<"), std::string::npos);
}

TEST_F(PlotTest, WaterfallDrawsTheExportedTracesOldestAtTheBack) {
    // 400 FFT lines: 512 points stored, 402 exported per trace. Trace s of the file holds
    // (1000 s + i, -i) at point i.
    wftest::WfFile f;
    f.side[0].traces = 6;
    f.side[0].pointsPerTrace = 512;
    f.side[0].avg = {1, 2, 3, 4, 5, 6};
    f.side[1] = f.side[0];
    cat::NumAvgs().set(100);  // the cap on the averages shown
    std::string in = dir / "IN.46W";
    e2e::WriteFile(in, wftest::BuildWaterfall(f));
    exportOptions.wfFirst[0] = 1, exportOptions.wfLast[0] = 4;
    exportOptions.wfFirst[1] = -1;  // display B skipped
    std::string asc, svg;
    Both(in, &asc, &svg);

    // The text export's traces, in order.
    std::vector<int> numbers;
    std::vector<std::vector<std::vector<double>>> traces;
    const std::string mark = "-----Waterfall:A Trace #";
    for (size_t at = asc.find(mark); at != std::string::npos;) {
        numbers.push_back(std::atoi(asc.c_str() + at + mark.size()));
        size_t next = asc.find(mark, at + 1);
        traces.push_back(DataRows(asc.substr(at, next == std::string::npos ? next : next - at)));
        at = next;
    }
    ASSERT_EQ(numbers, (std::vector<int>{4, 3, 2, 1}));

    auto groups = CurveGroups(svg);
    ASSERT_EQ(groups.size(), 1u);
    const auto& g = groups[0];
    ASSERT_EQ(g.elements.size(), traces.size());
    double prevOffset = 1e9;
    for (size_t k = 0; k < traces.size(); ++k) {
        const auto& e = g.elements[k];
        EXPECT_EQ(std::stoi(e.Get("data-trace")), numbers[k]);
        double off = std::stod(e.Get("data-yoffset"));
        EXPECT_LT(off, prevOffset) << "each newer trace stands lower, in front";
        prevOffset = off;
        auto pts = e.Points();
        ASSERT_EQ(pts.size(), traces[k].size() + 2) << "the curve and two floor corners";
        for (size_t i = 0; i < traces[k].size(); i += 41) {
            EXPECT_TRUE(g.x.Near(g.x.Value(pts[i].first), traces[k][i][0])) << k << " " << i;
            EXPECT_TRUE(g.y.Near(g.y.Value(pts[i].second + off), traces[k][i][3])) << k << " " << i;
        }
    }
    EXPECT_EQ(prevOffset, 0.0);
    // Trace numbers and averages at the side: trace t shows entry t - 1.
    EXPECT_NE(svg.find(">#4  4 avg<"), std::string::npos);
    EXPECT_NE(svg.find(">#1  1 avg<"), std::string::npos);
    EXPECT_EQ(svg.find("Waterfall B"), std::string::npos);
    // Nothing of the text export reaches the plot file.
    EXPECT_EQ(svg.find("Measure Group"), std::string::npos);
    EXPECT_EQ(svg.find("-----Waterfall"), std::string::npos);
}

TEST_F(PlotTest, LongWaterfallsDrawASpreadOfTracesWithTheEnds) {
    wftest::WfFile f;
    f.side[0].traces = 1000;
    f.side[0].pointsPerTrace = 512;
    std::string in = dir / "IN.46W";
    e2e::WriteFile(in, wftest::BuildWaterfall(f));
    exportOptions.wfFirst[0] = 10, exportOptions.wfLast[0] = 990;
    exportOptions.outFormat = kPlotFormat;
    Conversion c = dxtest::Convert(in, dir / "OUT.SVG");
    ASSERT_EQ(c.result, 0);
    auto g = CurveGroups(c.out).at(0);
    ASSERT_LE(g.elements.size(), size_t(WaterfallPlot::kMaxDrawn));
    ASSERT_GT(g.elements.size(), size_t(WaterfallPlot::kMaxDrawn / 2));
    EXPECT_EQ(g.elements.front().Get("data-trace"), "990");
    EXPECT_EQ(g.elements.back().Get("data-trace"), "10");
    // Evenly spread from the first trace of the range: one step between all drawn traces
    // but the last of the range (drawn first, at the back) and the one after it.
    auto number = [&](size_t k) { return std::stoi(g.elements[k].Get("data-trace")); };
    int every = number(1) - number(2);
    EXPECT_GT(every, 1);
    EXPECT_LE(number(0) - number(1), every);
    for (size_t k = 2; k < g.elements.size(); ++k)
        EXPECT_EQ(std::stoi(g.elements[k - 1].Get("data-trace")) -
                      std::stoi(g.elements[k].Get("data-trace")),
                  every);
    EXPECT_NE(c.out.find("every " + std::to_string(every)), std::string::npos);
    // Both ends of the stack are labelled.
    EXPECT_NE(c.out.find(">#990  "), std::string::npos);
    EXPECT_NE(c.out.find(">#10  "), std::string::npos);
}

TEST_F(PlotTest, UserLabelsReachTheTitleEscaped) {
    DisplaySpec s;
    s.more = [] {
        cat::EngUnits(1).set(1);
        cat::EuLabel(1).set(14);  // USER: the user's own label
        cat::UserLabel(1).set("<\xE6m&s>");
    };
    std::string in = dir / "IN.46D";
    dxtest::WriteDisplayFile(in, s);
    dxtest::FreshSettings();
    exportOptions.outFormat = kPlotFormat;
    Conversion c = dxtest::Convert(in, dir / "OUT.SVG");
    ASSERT_EQ(c.result, 0);
    EXPECT_NE(c.out.find("Ch2 EU: &lt;\xC2\xB5m&amp;s&gt;<"), std::string::npos);
    EXPECT_EQ(c.out.find("Ch1 EU"), std::string::npos);

    // The title's file name is UTF-8, the analyser's label beside it code page 437.
    const std::string named = dir / "Messung_\xC3\xBC.46D";
    e2e::WriteFile(named, e2e::ReadFile(in));
    c = dxtest::Convert(named, dir / "OUT2.SVG");
    ASSERT_EQ(c.result, 0);
    EXPECT_NE(c.out.find("Messung_\xC3\xBC.46D:   "), std::string::npos);
    EXPECT_EQ(c.out.find("Messung_\xE2\x94"), std::string::npos);
    EXPECT_NE(c.out.find("Ch2 EU: &lt;\xC2\xB5m&amp;s&gt;<"), std::string::npos);
}

TEST(PlotText, AnalyserBytesBecomeEscapedUnicode) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b & c>\"d'", "a&lt;b &amp; c&gt;&quot;d&#39;"},
        {"\xE6s", "\xC2\xB5s"},      // micro sign
        {"+\x0E", "+\xE2\x88\x9E"},  // the analyser's infinity glyph
        {"90\xF8", "90\xC2\xB0"},    // degree sign
        {"\x01\x1F\x7F", "\xE2\x98\xBA\xE2\x96\xBC\xE2\x8C\x82"},
        {"tab\there", "tab here"},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlText(c.in), c.out) << c.in;
    // Every byte gives a character XML allows.
    std::string all;
    for (int b = 1; b < 256; ++b) all += char(b);
    for (unsigned char ch : XmlText(all.c_str())) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << int(ch);
}

// File names are the system's UTF-8: a well-formed character stays itself, any other byte
// (a name from a DOS disk, cut UTF-8) is read as code page 437, as analyser texts are.
TEST(PlotText, FileNamesKeepTheirUtf8) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Messung_\xC3\xBC.46D", "Messung_\xC3\xBC.46D"},
        {"\xE6\xB8\xAC\xE5\xAE\x9A & \xF0\x9F\x93\x88", "\xE6\xB8\xAC\xE5\xAE\x9A &amp; \xF0\x9F\x93\x88"},
        {"RUN\x81.46D", "RUN\xC3\xBC.46D"},  // code page 437 u-umlaut
        {"cut\xC3", "cut\xE2\x94\x9C"},       // a lead byte without its follower
        {"\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},  // an overlong '/'
        {"\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},  // a surrogate
    };
    for (const Case& c : cases) {
        std::string xml;
        AppendXmlName(xml, c.in);
        EXPECT_EQ(xml, c.out) << c.in;
    }
}

TEST(PlotAxes, RoundTicksAndEngineeringLabels) {
    EXPECT_EQ(Ticks(0, 102400, false),
              (std::vector<double>{0, 20000, 40000, 60000, 80000, 100000}));
    EXPECT_EQ(Ticks(-25, 20, false), (std::vector<double>{-20, -10, 0, 10, 20}));
    EXPECT_EQ(Ticks(120, 9000, true), (std::vector<double>{200, 500, 1000, 2000, 5000}));
    // Decades only, over many decades.
    EXPECT_EQ(Ticks(0.02, 40000, true), (std::vector<double>{0.1, 1, 10, 100, 1000, 10000}));
    struct Case {
        double v;
        const UnitEntry* units;
        const char* text;
    } cases[] = {
        {20000, freqUnits, "20 kHz"},
        {0, freqUnits, "0 Hz"},
        {0.0005, timeUnits, "500 \xE6s"},
        {1.5e-3, timeUnits, "1.5 ms"},
        {-0.25, prefixUnits, "-250 m"},
        {1, prefixUnits, "1"},
        {-10, nullptr, "-10"},
    };
    for (const Case& c : cases) EXPECT_EQ(TickLabel(c.v, c.units), c.text) << c.v;
}

}  // namespace
