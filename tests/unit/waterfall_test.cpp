// The waterfall export: trace order through the ring, the points of each trace kind,
// ranges from the switches and from the dialogue, the averages and their cap, the
// settings text, the viewed column, and the files refused as invalid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/bufexport.h"
#include "files/buffer.h"
#include "unit/waterfall_fixture.h"
#include "files/export_options.h"
#include "files/filetype.h"
#include "files/trace_text.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "params/action.h"
#include "e2e/harness.h"
#include "params/axes.h"
#include "platform/fault_env.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using namespace wftest;

std::deque<std::string> answers;
bool Answer(std::string* line) {
    if (answers.empty()) return false;
    *line = answers.front();
    answers.pop_front();
    return true;
}

struct Outcome {
    int16_t rc = -1;
    std::string out, console;

    // The trace numbers in the order exported.
    std::vector<int> Traces() const {
        std::vector<int> t;
        const std::string mark = "-----Waterfall:";
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
            t.push_back(std::atoi(out.c_str() + out.find('#', at) + 1));
        return t;
    }
    // The point lines of the n-th exported trace.
    std::vector<std::string> Points(size_t n) const {
        const std::string mark = "-----Waterfall:";
        size_t at = out.find(mark);
        for (size_t k = 0; k < n && at != std::string::npos; ++k) at = out.find(mark, at + 1);
        std::vector<std::string> lines;
        if (at == std::string::npos) return lines;
        size_t end = out.find(mark, at + 1);
        if (end == std::string::npos) end = out.size();
        for (size_t p = out.find("\r\n", at) + 2; p < end;) {
            size_t e = out.find("\r\n", p);
            std::string line = out.substr(p, e - p);
            if (!line.empty() && line[0] == ' ' && line.find('\t') != std::string::npos &&
                line.find("Real") == std::string::npos)
                lines.push_back(line);
            p = e + 2;
        }
        return lines;
    }
};

class Waterfall : public testing::Test {
protected:
    void SetUp() override {
        saved = exportOptions;
        if (ListsBuilt()) DestroyLists();
        BuildLists();
        SortLists(paoGrowth);
        answers.clear();
    }
    void TearDown() override { exportOptions = saved; }

    // An FFT display of 400 lines (P = 512 for a frequency trace) with n traces.
    WfSide Fft(uint32_t n, int16_t xtp = 1) {
        WfSide s;
        s.traces = n;
        s.xtp = xtp;
        s.pointsPerTrace = 512;
        return s;
    }

    // Builds the file from the live settings; then the lists are built afresh, so the
    // export sees only what the file holds.
    Outcome Export(const WfFile& f) { return ExportBytes(BuildWaterfall(f)); }

    // outputFails: the output is to fail (its close says so).
    Outcome ExportBytes(const std::string& bytes, bool outputFails = false) {
        DestroyLists();
        BuildLists();
        SortLists(paoGrowth);
        {
            std::ofstream o(dir + "/IN.46W", std::ios::binary);
            o.write(bytes.data(), std::streamsize(bytes.size()));
        }
        Outcome r;
        SpanSocket in((dir + "/IN.46W").c_str());
        in.setMode(0);
        EXPECT_EQ(in.openGuarded(100), 0);
        SpanSocket out((dir + "/OUT.ASC").c_str());
        out.setMode(1);
        EXPECT_EQ(out.openGuarded(100), 0);
        testing::internal::CaptureStdout();
        int16_t kind = -1;
        if (TransferFileKind(&in, kind, 0) == 0) {
            BufferExport bx(kind);
            bx.readAnswer = Answer;
            r.rc = bx.ExportBuffer(&in, &out);
        }
        std::fflush(stdout);
        r.console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(in.close(), 0);
        EXPECT_EQ(out.close() != 0, outputFails);
        std::ifstream i(dir + "/OUT.ASC", std::ios::binary);
        r.out.assign(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bbInUse);
        return r;
    }

    void Range(int d, int16_t first, int16_t last) {
        exportOptions.wfFirst[d] = first;
        exportOptions.wfLast[d] = last;
    }

    ExportOptions saved;
    e2e::TempDir tmp;  // fails the test when it cannot be made
    std::string dir = tmp.path();
};

TEST_F(Waterfall, TracesComeOutInRingOrderWithTheirOwnData) {
    struct Case { uint16_t ringPos; std::vector<int> order; } cases[] = {
        {0x0000, {4, 3, 2, 1, 0}},
        {0x8002, {1, 0, 4, 3, 2}},
        {0x8000, {4, 3, 2, 1, 0}},
        {0x0003, {4, 3, 2, 1, 0}},  // W counts only with bit 15
    };
    for (const Case& c : cases) {
        WfFile f;
        f.side[0] = Fft(5);
        f.side[0].ringPos = c.ringPos;
        Range(0, 0, 4);
        Outcome r = Export(f);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.Traces(), c.order) << std::hex << c.ringPos;
        // The k-th stored trace is the k-th exported: its first real part is 1000 k.
        for (size_t k = 0; k < c.order.size(); ++k) {
            std::vector<std::string> p = r.Points(k);
            ASSERT_FALSE(p.empty());
            char want[32];
            std::snprintf(want, sizeof want, "%15.7g", 1000.0 * double(k));
            EXPECT_EQ(p[0].substr(18, 15), want) << k;
        }
    }
}

TEST_F(Waterfall, EveryPointLineIsPrintfsWithItsDisplaysAxis) {
    // Two displays of different lengths, so that an x text made for one display, or for
    // another index, shows up in the other's lines.
    cat::FftLines(0).set(2);
    cat::FftLines(1).set(0);
    WfFile f;
    f.side[0] = Fft(3);
    f.side[1] = Fft(2);
    f.side[1].pointsPerTrace = 128;
    Range(0, 0, 2);
    Range(1, 0, 1);
    Outcome r = Export(f);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.Traces(), (std::vector<int>{2, 1, 0, 1, 0}));
    const int16_t lines[2] = {400, 100};
    for (size_t n = 0; n < 5; ++n) {
        const int16_t d = n < 3 ? 0 : 1;
        const size_t stored = d == 0 ? n : n - 3;
        std::unique_ptr<XAxis> axis(NewXAxis(XAxisKind::Freq, lines[d], d, 0));
        std::vector<std::string> p = r.Points(n);
        ASSERT_EQ(p.size(), size_t(lines[d] + 2)) << n;
        for (size_t i = 0; i < p.size(); ++i) {
            char want[128];
            std::snprintf(want, sizeof want, "%15.7lg\t  %15.7g\t  %15.7g", axis->x(int32_t(i)),
                          double(float(1000 * stored + i)), double(float(-int(i))));
            // x, real and imaginary parts; the viewed value follows them.
            ASSERT_EQ(p[i].substr(0, std::strlen(want)), want) << "trace " << n << " point " << i;
        }
    }
}

// The viewed column of every view: each exported point's value as the view gives it over
// the whole block of stored points (two traces of 512 a block, 402 of each exported), so a
// value computed for the wrong point, or a phase unwrapped from another start than the
// block's, shows.
TEST_F(Waterfall, ViewedColumnOfEveryViewAsOverTheWholeBlock) {
    for (int16_t view = 0; view < 7; ++view) {
        SCOPED_TRACE("view " + std::to_string(view));
        cat::FftLines(0).set(2);
        cat::ViewType(0).set(view);
        WfFile f;
        f.side[0] = Fft(3);
        Range(0, 0, 2);
        // The points turn by 1.3 rad from one to the next, so that the phase wraps often;
        // they are the file's last two blocks, the fourth trace's room left at zero.
        std::vector<float> stored(2 * 4 * 512, 0.0f);
        for (size_t k = 0; k < 3 * 512; ++k) {
            double radius = 1.0 + double(k % 7);
            stored[2 * k] = float(radius * std::cos(1.3 * double(k)));
            stored[2 * k + 1] = float(radius * std::sin(1.3 * double(k)));
        }
        std::string bytes = BuildWaterfall(f);
        ASSERT_GE(bytes.size(), 2u * kSampleBlockLen);
        for (size_t k = 0; k < stored.size(); ++k)
            PutLEFloat(reinterpret_cast<uint8_t*>(&bytes[bytes.size() - 2 * kSampleBlockLen + 4 * k]),
                       stored[k]);
        Outcome r = ExportBytes(bytes);
        ASSERT_EQ(r.rc, 0);
        ASSERT_EQ(cat::ViewType(0).value(), view);  // as the file gave it back
        std::vector<float> viewed(4 * 512);
        for (int b = 0; b < 2; ++b)
            ViewedValues(&viewed[size_t(1024 * b)], &stored[size_t(2048 * b)], 1024, 0);
        ASSERT_EQ(r.Traces(), (std::vector<int>{2, 1, 0}));
        for (size_t n = 0; n < 3; ++n) {  // the n-th exported trace is stored trace n
            std::vector<std::string> p = r.Points(n);
            ASSERT_EQ(p.size(), 402u);
            for (size_t i = 0; i < p.size(); ++i) {
                char want[32];
                std::snprintf(want, sizeof want, "%15.7g", double(viewed[512 * n + i]));
                ASSERT_GE(p[i].size(), 15u);
                ASSERT_EQ(p[i].substr(p[i].size() - 15), want) << "trace " << n << " point " << i;
            }
        }
    }
}

TEST_F(Waterfall, PointsPerTraceFollowTheMeasurement) {
    struct Case {
        const char* what;
        std::function<void()> settings;
        int16_t xtp;
        int32_t points;  // P
        int16_t octPoints;
        size_t exported;
    } cases[] = {
        // FFT frequency: indexes 0 to lines + 1.
        {"400 lines", [] { cat::FftLines(0).set(2); }, 1, 512, 0, 402},
        {"100 lines, xtp 0", [] { cat::FftLines(0).set(0); }, 0, 128, 0, 102},
        // Time: all points, doubled in baseband.
        {"time", [] { cat::FftLines(0).set(2); }, -1, 1024, 0, 1024},
        {"zoomed time",
         [] {
             cat::FftLines(0).set(1);
             cat::StartFreq(0).value(0).set(FreqValue{4096, 1.0});
         },
         -1, 256, 0, 256},
        {"lag", [] { cat::FftLines(0).set(3); }, 2, 1024, 0, 1024},
        {"lag over half the record",
         [] {
             cat::FftLines(0).set(3);
             cat::Window(0).set(8);
         },
         2, 2048, 0, 2048},
        // Octave: the first bands + 1 points of octPoints.
        {"third octave",
         [] {
             cat::MeasureGroup(0).set(1);
             cat::OctaveResolution(0).set(1);
             cat::OctaveSpan(0).setOctaves(1, 11);
         },
         5, 40, 40, 34},
        // Swept sine: # of Points.
        {"sweep",
         [] {
             cat::MeasureGroup(0).set(2);
             cat::NumPoints(0).set(50);
         },
         4, 50, 0, 50},
    };
    for (const Case& c : cases) {
        if (ListsBuilt()) DestroyLists();
        BuildLists();
        SortLists(paoGrowth);
        c.settings();
        WfFile f;
        f.side[0].traces = 3;
        f.side[0].xtp = c.xtp;
        f.side[0].pointsPerTrace = c.points;
        f.side[0].octPoints = c.octPoints;
        Range(0, 0, 2);
        Outcome r = Export(f);
        EXPECT_EQ(r.rc, 0) << c.what;
        EXPECT_EQ(r.Traces(), (std::vector<int>{2, 1, 0})) << c.what;
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(r.Points(k).size(), c.exported) << c.what;
        // Each trace starts at its own first point: the traces are P points apart.
        std::vector<std::string> p = r.Points(1);
        ASSERT_FALSE(p.empty()) << c.what;
        EXPECT_NE(p[0].find("         1000\t"), std::string::npos) << c.what << p[0];
    }
}

TEST_F(Waterfall, CaptureTracesShowAsTheTimeMeasurement) {
    cat::FftLines(1).set(0);
    WfFile f;
    f.side[1].traces = 2;
    f.side[1].xtp = 3;
    f.side[1].pointsPerTrace = 256;  // 100 lines, baseband: doubled
    Range(1, 0, 1);
    Outcome r = Export(f);
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.Points(0).size(), 256u);
    EXPECT_EQ(std::string(cat::Measurement(1).text(0, dLive)), "Time 2");
    // The time axis starts at 0.
    EXPECT_EQ(r.Points(0)[0].substr(0, 15), "              0");
    // Octave group: the octave measurement of the channel.
    DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    cat::MeasureGroup(0).set(1);
    WfFile g;
    g.side[0].traces = 1;
    g.side[0].xtp = 3;
    g.side[0].octPoints = g.side[0].pointsPerTrace = 20;
    Range(0, 0, 0);
    r = Export(g);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(std::string(cat::Measurement(0).text(0, dLive)), "Oct. ch1");
}

TEST_F(Waterfall, RangesFromTheSwitches) {
    struct Case { int16_t first, last; std::vector<int> traces; bool settings; } cases[] = {
        {3, 29, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}, true},
        {30, 40, {}, true},  // 30 to 30: the settings text, but no trace
        {5, 2, {5}, true},   // an end before the start is the start
        {0, -3, {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, true},
    };
    for (const Case& c : cases) {
        WfFile f;
        f.side[0] = Fft(20);
        Range(0, c.first, c.last);
        Outcome r = Export(f);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.Traces(), c.traces) << c.first << "-" << c.last;
        EXPECT_EQ(r.console.find("Starting trace number"), std::string::npos);
        EXPECT_EQ(r.out.find("# Avgs: ") != std::string::npos, c.settings);
    }
}

TEST_F(Waterfall, RangeDialogue) {
    struct Case {
        std::vector<std::string> typed;
        std::vector<int> traces;
        bool askedEnd;
    } cases[] = {
        {{"2", "3"}, {3, 2}, true},
        {{"-1"}, {}, false},   // skips; no end asked, no settings text
        {{"abc"}, {}, false},  // not a number: skipped too
        {{}, {}, false},       // end of input
        {{"1", "x"}, {}, true},
        {{" 0 ", "0"}, {0}, true},
        // A number beyond 32 bits is refused alike on every platform.
        {{"4294967297"}, {}, false},
        {{"1", "99999999999"}, {}, true},
    };
    for (const Case& c : cases) {
        answers.assign(c.typed.begin(), c.typed.end());
        WfFile f;
        f.side[1] = Fft(4);  // only display B holds traces
        cat::FftLines(1).set(2);
        Outcome r = Export(f);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.Traces(), c.traces) << c.typed.size();
        EXPECT_EQ(r.console.find("Channel A"), std::string::npos);
        EXPECT_NE(r.console.find("\nChannel B contains 4 traces\nEnter desired range to extract\n"
                                 "(Enter starting trace number <= -1 to skip this channel)\n"
                                 "Starting trace number: "),
                  std::string::npos);
        EXPECT_EQ(r.console.find("Ending trace number: ") != std::string::npos, c.askedEnd);
        EXPECT_EQ(r.out.empty(), c.traces.empty());
    }
}

TEST_F(Waterfall, TraceHeadingsAveragesAndDataOnly) {
    cat::NumAvgs(0).set(10);
    WfFile f;
    f.side[0] = Fft(3);
    f.side[0].avg = {4, 99, 7};  // traces 2, 1, 0: trace t shows entry t - 1
    Range(0, 0, 2);
    Outcome r = Export(f);
    EXPECT_EQ(r.rc, 0);
    const char* heading2 = "\r\n-----Waterfall:A Trace #2 Data -----\r\n-- Num of Avg.: 10 --\r\n"
                           "            x  \t         Real    \t         Imag"
                           "    \t      Log Mag\r\n";
    EXPECT_NE(r.out.find(heading2), std::string::npos);
    EXPECT_NE(r.out.find("Trace #1 Data -----\r\n-- Num of Avg.: 4 --\r\n"), std::string::npos);
    // Trace 0 has no entry of its own and shows the cap.
    EXPECT_NE(r.out.find("Trace #0 Data -----\r\n-- Num of Avg.: 10 --\r\n"), std::string::npos);
    EXPECT_NE(r.console.find("-----Waterfall:A Trace #1 Data -----\r\n-- Num of Avg.: 4 --"),
              std::string::npos);
    // Four columns with the viewed value.
    std::vector<std::string> p = r.Points(0);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(std::count(p[0].begin(), p[0].end(), '\t'), 3);

    exportOptions.dataOnly = 1;
    cat::NumAvgs(0).set(10);
    r = Export(f);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out.find("\r\n-----Waterfall:A Trace #2 Data -----\r\n"), 0u);
    EXPECT_EQ(r.out.find("Num of Avg"), std::string::npos);
    EXPECT_EQ(r.out.find("Real"), std::string::npos);
    EXPECT_EQ(r.out.find("# Avgs: "), std::string::npos);
    EXPECT_NE(r.console.find("-- Num of Avg.: 10 --"), std::string::npos);
    EXPECT_EQ(r.Traces(), (std::vector<int>{2, 1, 0}));
}

TEST_F(Waterfall, EachDisplayWritesItsOwnSettings) {
    // Display B's lists are read into the second elements and its settings text shows
    // them, not display A's. Display A stops after its second block; its other two are
    // still read, so display B follows.
    cat::NumAvgs(0).set(3);
    cat::NumAvgs(1).set(7);
    cat::FftLines(1).set(2);
    cat::ViewType(1).set(3);  // Real Part
    WfFile f;
    f.side[0] = Fft(8);  // four blocks, two traces each
    f.side[1] = Fft(1);
    Range(0, 6, 7);
    Range(1, 0, 0);
    Outcome r = Export(f);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.Traces(), (std::vector<int>{7, 6, 0}));
    size_t traceA = r.out.find("-----Waterfall:A"), traceB = r.out.find("-----Waterfall:B");
    ASSERT_NE(traceA, std::string::npos);
    ASSERT_NE(traceB, std::string::npos);
    std::string settingsA = r.out.substr(0, traceA), settingsB = r.out.substr(traceA, traceB - traceA);
    EXPECT_NE(settingsA.find("# Avgs:    3\r\n"), std::string::npos) << settingsA;
    EXPECT_NE(settingsA.find("Measurement: FFT ch1\r\n"), std::string::npos) << settingsA;
    EXPECT_NE(settingsB.find("# Avgs:    7\r\n"), std::string::npos) << settingsB;
    EXPECT_NE(settingsB.find("Measurement: FFT ch2\r\n"), std::string::npos) << settingsB;
    // The measurement, input, trigger and source settings in that order, the items of
    // the display's own group only.
    for (const std::string& s : {settingsA, settingsB}) {
        size_t meas = s.find("\nMeasurement: "), input = s.find("\nCh1 Input Range: "),
               trig = s.find("\nTrigger Mode: "), src = s.find("\nSource Type: ");
        EXPECT_TRUE(meas < input && input < trig && trig < src && src != std::string::npos) << s;
        EXPECT_NE(s.find("\nFFT Lines: "), std::string::npos);
        EXPECT_EQ(s.find("\nOctave Span: "), std::string::npos);
    }
    // Each display's viewed column follows its own view: point 1 is (1, -1).
    std::vector<std::string> pa = r.Points(0), pb = r.Points(2);
    ASSERT_GE(pa.size(), 2u);
    ASSERT_GE(pb.size(), 2u);
    EXPECT_EQ(pa[1].substr(pa[1].size() - 15), "         3.0103");
    EXPECT_EQ(pb[1].substr(pb[1].size() - 15), "              1");
    EXPECT_NE(r.out.find("\t         Imag    \t      Real Part\r\n"), std::string::npos);
    // Each display's averages are capped by its own setting.
    EXPECT_NE(r.out.find("Trace #7 Data -----\r\n-- Num of Avg.: 3 --"), std::string::npos);
    EXPECT_NE(r.out.find("Trace #0 Data -----\r\n-- Num of Avg.: 7 --"), std::string::npos);
}

TEST_F(Waterfall, OctaveIntegrationTimeAndSweepWithoutCap) {
    cat::MeasureGroup(0).set(1);
    cat::OctIntegrationTime(0).set(2.0f);
    WfFile f;
    f.side[0].traces = 2;
    f.side[0].xtp = 5;
    f.side[0].octPoints = f.side[0].pointsPerTrace = 16;
    f.side[0].avg = {1, 5};
    Range(0, 0, 1);
    Outcome r = Export(f);
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("Trace #1 Data -----\r\n-- Integration time:  1.00000 (s) -- \r\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("Trace #0 Data -----\r\n-- Integration time:  2.00000 (s) -- \r\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\nOctave Span: "), std::string::npos);
    EXPECT_EQ(r.out.find("\nFFT Lines: "), std::string::npos);

    DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    cat::MeasureGroup(0).set(2);
    cat::NumPoints(0).set(10);
    WfFile g;
    g.side[0].traces = 3;
    g.side[0].xtp = 4;
    g.side[0].pointsPerTrace = 10;
    g.side[0].avg = {500, 2147483647, 1};
    Range(0, 0, 2);
    r = Export(g);
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("Trace #1 Data -----\r\n-- Num of Avg.: 500 --"), std::string::npos);
    // The largest count prints as stored, not through a float (2147483648).
    EXPECT_NE(r.out.find("Trace #2 Data -----\r\n-- Num of Avg.: 2147483647 --"),
              std::string::npos);
}

TEST_F(Waterfall, WithoutTracesOnADisplayBRulesByItsOwnGroup) {
    // The lists start afresh for the export, display A in the FFT group; display B's
    // octave traces must still be read as octave traces.
    cat::MeasureGroup(1).set(1);
    cat::OctaveResolution(1).set(1);
    cat::OctaveSpan(1).setOctaves(1, 11);
    cat::OctIntegrationTime(1).set(0.5f);
    WfFile f;
    f.side[1].traces = 2;
    f.side[1].xtp = 5;
    f.side[1].octPoints = f.side[1].pointsPerTrace = 40;
    Range(1, 0, 1);
    Outcome r = Export(f);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.Points(0).size(), 34u);  // 33 bands + 1
    EXPECT_NE(r.out.find("Trace #0 Data -----\r\n-- Integration time:  0.50000 (s) -- \r\n"),
              std::string::npos);
}

TEST_F(Waterfall, ViewedColumnDroppedForNyquist) {
    cat::ViewType(0).set(7);
    WfFile f;
    f.side[0] = Fft(1);
    f.side[1] = Fft(1);
    cat::FftLines(1).set(2);
    Range(0, 0, 0);
    Range(1, 0, 0);
    Outcome r = Export(f);
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.console.find("\nNyquist viewed data not shown"), std::string::npos);
    EXPECT_EQ(exportOptions.showViewed, 0);
    // Both displays then export three columns.
    for (size_t k = 0; k < 2; ++k) {
        std::vector<std::string> p = r.Points(k);
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(std::count(p[0].begin(), p[0].end(), '\t'), 2);
    }
    EXPECT_NE(r.out.find("\t         Imag\r\n"), std::string::npos);
}

TEST_F(Waterfall, InvalidFilesEndTheConversion) {
    const std::string kHeaderPart = "Invalid file format: process aborted\r\n";
    struct Case {
        const char* what;
        std::function<void(WfFile&)> change;
        std::string message;
    } cases[] = {
        {"too many traces", [](WfFile& f) { f.side[0].traces = 16384; f.side[0].pointsPerTrace = 0; },
         kHeaderPart},
        {"FFT with a sweep axis", [](WfFile& f) { f.side[0].xtp = 4; }, kHeaderPart},
        {"FFT with an index axis", [](WfFile& f) { f.side[0].xtp = 7; }, kHeaderPart},
        {"settings of a newer version", [](WfFile& f) { f.newerLists = true; }, kHeaderPart},
        {"no headers tag", [](WfFile& f) { f.headersTag = false; }, kHeaderPart},
        {"no data tag", [](WfFile& f) { f.dataTag = false; },
         "\nInvalid file format: process aborted"},
    };
    for (const Case& c : cases) {
        WfFile f;
        f.side[0] = Fft(2);
        c.change(f);
        Range(0, 0, 1);
        Outcome r = Export(f);
        EXPECT_EQ(r.rc, 3) << c.what;
        EXPECT_NE(r.console.find(c.message), std::string::npos) << c.what << ": " << r.console;
        EXPECT_EQ(r.Traces().size(), 0u) << c.what;
    }
    // Group and axis kinds that do not go together.
    struct Mismatch { int16_t group, xtp; } mismatches[] = {{1, 1}, {1, 2}, {2, 3}, {2, 1}, {5, 0}};
    for (const Mismatch& m : mismatches) {
        DestroyLists();
        BuildLists();
        SortLists(paoGrowth);
        cat::MeasureGroup(0).set(m.group);
        WfFile f;
        f.side[0].traces = 1;
        f.side[0].xtp = m.xtp;
        f.side[0].pointsPerTrace = 10;
        Range(0, 0, 0);
        Outcome r = Export(f);
        EXPECT_EQ(r.rc, 3) << m.group << " " << m.xtp;
        EXPECT_EQ(r.console, kHeaderPart) << m.group << " " << m.xtp;
    }
}

TEST_F(Waterfall, DataEndingEarly) {
    WfFile f;
    f.side[0] = Fft(4);
    f.side[1] = Fft(1);
    cat::FftLines(1).set(2);
    Range(0, 0, 3);
    Range(1, 0, 0);
    std::string bytes = BuildWaterfall(f);
    // Cut inside display A's second block: its first block's traces stay, and B's tag
    // check then fails.
    std::string cut = bytes.substr(0, bytes.size() - size_t(BlocksFor(f.side[1])) * 8192 - 15 -
                                          100);
    Outcome r = ExportBytes(cut);
    EXPECT_EQ(r.rc, 3);
    EXPECT_EQ(r.Traces(), (std::vector<int>{3, 2}));
    EXPECT_NE(r.console.find("\nProblem reading data: process aborted"), std::string::npos);
    EXPECT_NE(r.console.find("\nInvalid file format: process aborted"), std::string::npos);
}

TEST_F(Waterfall, DamagedFilesNeverCrash) {
    cat::FftLines(0).set(0);
    cat::FftLines(1).set(0);
    WfFile f;
    f.side[0] = Fft(3);
    f.side[0].pointsPerTrace = 128;
    f.side[1] = Fft(2);
    f.side[1].pointsPerTrace = 128;
    f.side[1].ringPos = 0x8001;
    const std::string file = BuildWaterfall(f);
    Range(0, 0, 100);
    Range(1, 0, 100);
    size_t data = file.find("WaterFall Data:");
    for (size_t p = kFileTypeHeaderLen; p < file.size(); p += p < data + 40 ? 1 : 1021) {
        for (int flip = 0; flip < 2; ++flip) {
            std::string damaged = flip ? file : file.substr(0, p);
            if (flip) damaged[p] = char(damaged[p] ^ 0xA5);
            Outcome r = ExportBytes(damaged);
            ASSERT_TRUE(r.rc == 0 || r.rc == 3) << (flip ? "flipped at " : "cut at ") << p;
            exportOptions.showViewed = 1;
        }
    }
}

TEST_F(Waterfall, DamagedRecordsBehindAGoodChecksumNeverCrash) {
    // Single flipped bytes of the header block fail its checksum; these records are
    // framed correctly, so their values reach the trace numbering and the point count.
    struct Case {
        const char* what;
        std::function<void()> settings;
        std::function<void(WfSide&)> change;
    } cases[] = {
        {"ring start beyond the traces", [] {}, [](WfSide& s) { s.ringPos = 0x8000 | 9; }},
        {"ring start at the largest W", [] {}, [](WfSide& s) { s.ringPos = 0xFFFF; }},
        {"averages at the extremes", [] {},
         [](WfSide& s) { s.avg = {INT32_MIN, INT32_MAX, -1, 0, 1}; }},
        {"octave without points",
         [] { cat::MeasureGroup(0).set(1); },
         [](WfSide& s) { s.xtp = 5; s.octPoints = 0; }},
        {"octave with negative points",
         [] { cat::MeasureGroup(0).set(1); },
         [](WfSide& s) { s.xtp = 5; s.octPoints = -300; }},
        {"octave with more points than a block",
         [] { cat::MeasureGroup(0).set(1); },
         [](WfSide& s) { s.xtp = 5; s.octPoints = 32767; }},
    };
    for (const Case& c : cases) {
        if (ListsBuilt()) DestroyLists();
        BuildLists();
        SortLists(paoGrowth);
        c.settings();
        WfFile f;
        f.side[0] = Fft(5);
        f.side[0].pointsPerTrace = 128;
        f.extraBlocks = 1;
        c.change(f.side[0]);
        Range(0, 0, 4);
        Outcome r = Export(f);
        EXPECT_TRUE(r.rc == 0 || r.rc == 3) << c.what;
        for (int t : r.Traces()) EXPECT_TRUE(t >= 0 && t <= 4) << c.what << ": trace " << t;
    }
}

}  // namespace

// A display formatted on worker threads gives the bytes, the console and the result of
// the loop's own thread. Here the threads take every display, in jobs of a line or a few
// (so that jobs end inside headings, traces and blocks) or larger than the display; also
// where the data end partway, whose text before the problem is written in order.
TEST_F(Waterfall, FormattedOnThreadsAsOnTheLoopsThread) {
    struct Case {
        const char* what;
        std::function<std::string()> file;
        std::function<void()> options;
    };
    const Case cases[] = {
        {"wrapped ring, viewed column",
         [this] {
             WfFile f;
             f.side[0] = Fft(40);
             f.side[0].ringPos = 0x8000 | 13;
             return BuildWaterfall(f);
         },
         [this] { Range(0, 3, 35); }},
        {"unwrapped phase, data only",
         [this] {
             cat::ViewType(0).set(6);  // the unwrapped phase
             WfFile f;
             f.side[0] = Fft(25);
             return BuildWaterfall(f);
         },
         [this] {
             Range(0, 0, 24);
             exportOptions.dataOnly = 1;
         }},
        {"two displays, without the viewed column",
         [this] {
             cat::FftLines(1).set(0);
             WfFile f;
             f.side[0] = Fft(9);
             f.side[1] = Fft(6);
             f.side[1].pointsPerTrace = 128;
             return BuildWaterfall(f);
         },
         [this] {
             Range(0, 0, 8);
             Range(1, 0, 5);
             exportOptions.showViewed = 0;
         }},
        {"data ending partway",
         [this] {
             WfFile f;
             f.side[0] = Fft(30);
             std::string bytes = BuildWaterfall(f);
             return bytes.substr(0, bytes.size() - 5 * kSampleBlockLen - 1000);
         },
         [this] { Range(0, 0, 29); }},
    };
    const TraceTextLimits saved = traceTextLimits;
    const TraceTextLimits threaded[] = {{0, 1, 3}, {0, 5, 3}, {0, 700, 2}, {0, 1 << 20, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.file();
        exportOptions = ExportOptions{};
        c.options();
        const ExportOptions options = exportOptions;
        traceTextLimits = saved;
        Outcome inline_ = ExportBytes(bytes);
        ASSERT_FALSE(inline_.Traces().empty());
        EXPECT_EQ(inline_.console.find("Problem reading data") != std::string::npos,
                  std::strcmp(c.what, "data ending partway") == 0);
        for (const TraceTextLimits& l : threaded) {
            SCOPED_TRACE(testing::Message() << "job lines " << l.jobLines);
            exportOptions = options;
            traceTextLimits = l;
            Outcome r = ExportBytes(bytes);
            EXPECT_EQ(r.rc, inline_.rc);
            EXPECT_EQ(r.console, inline_.console);
            ASSERT_EQ(r.out.size(), inline_.out.size());
            EXPECT_TRUE(r.out == inline_.out);
        }
    }
    traceTextLimits = saved;
}

// A write failing partway through a display formatted on threads: the export stops with
// the output's failure, told once, and returns (the threads ended) with nothing after it.
TEST_F(Waterfall, AFailedWriteStopsTheThreadedExport) {
    const TraceTextLimits saved = traceTextLimits;
    traceTextLimits = TraceTextLimits{0, 50, 3};
    WfFile f;
    f.side[0] = Fft(30);
    const std::string bytes = BuildWaterfall(f);
    platform::FaultEnv faults{platform::GetEnv()};
    platform::SetEnv(&faults);
    Range(0, 0, 29);
    const int before = faults.Seen(platform::FaultOp::Write);
    Outcome whole = ExportBytes(bytes);
    const int writes = faults.Seen(platform::FaultOp::Write) - before;
    ASSERT_EQ(whole.rc, 0);
    ASSERT_GT(writes, 20);
    for (int n : {writes / 2, writes - 1}) {
        SCOPED_TRACE(n);
        Range(0, 0, 29);
        faults.FailNth(platform::FaultOp::Write, n, "No space left on device");
        Outcome r = ExportBytes(bytes, true);
        EXPECT_EQ(r.rc, kOutputFailed);
        const std::string said = "\nError writing output file ";
        EXPECT_NE(r.console.find(said), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find(said), r.console.rfind(said)) << "told once";
        faults.Clear();
    }
    platform::SetEnv(nullptr);
    traceTextLimits = saved;
}
