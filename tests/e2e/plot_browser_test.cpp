// datexp /G seen in a real browser: the bundled example and one file of each kind (an
// octave display, a capture that clips, a waterfall) and the HTML page of a batch are
// checked with xmllint and rendered by headless chromium to PNG, and the pictures are
// looked at: the example's resonance peaks at its frequency's x position, the axis labels
// are there and no plot is blank. Without chromium the tests are skipped, unless CI=true.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "files/capture.h"
#include "files/filetype.h"
#include "unit/display_fixture.h"
#include "unit/plot_test_util.h"
#include "unit/waterfall_fixture.h"

namespace {

const std::string kSource = DX_SOURCE_DIR;
const char kCurve[] = "1f77b4";
const char kClip[] = "d62728";

std::string Which(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (n.find('/') != std::string::npos) {
            if (access(n.c_str(), X_OK) == 0) return n;
            continue;
        }
        const char* path = std::getenv("PATH");
        std::stringstream dirs(path ? path : "");
        std::string d;
        while (std::getline(dirs, d, ':'))
            if (!d.empty() && access((d + "/" + n).c_str(), X_OK) == 0) return d + "/" + n;
    }
    return "";
}

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// What the probe script counts in a rectangle of a PNG.
struct Probe {
    int width = 0, height = 0, count = -1;
    double topX = -1;
    int topY = -1;
};

class PlotBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        dxtest::FreshSettings();
        chromium = Which({"chromium", "chromium-browser", "google-chrome"});
        xmllint = Which({"xmllint"});
        python = Which({"python3"});
        if (chromium.empty() || xmllint.empty() || python.empty()) {
            if (InCi()) FAIL() << "chromium, xmllint and python3 are needed under CI";
            GTEST_SKIP() << "chromium, xmllint or python3 not found: browser checks skipped";
        }
    }
    void TearDown() override { dxtest::FreshSettings(); }

    e2e::RunResult Datexp(const std::vector<std::string>& args) {
        return e2e::Run("datexp", args, dir.path());
    }

    void WellFormed(const std::string& file) {
        e2e::RunResult r = e2e::Run(xmllint, {"--noout", file}, dir.path());
        EXPECT_EQ(r.code, 0) << file << "\n" << r.err;
    }

    // Renders a file at width x height; the PNG's path.
    std::string Render(const std::string& file, int width, int height) {
        std::string png = file + ".png";
        std::vector<std::string> args = {
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--hide-scrollbars",
            "--user-data-dir=" + (dir / ("profile-" + std::to_string(++runs))),
            "--window-size=" + std::to_string(width) + "," + std::to_string(height),
            "--screenshot=" + png};
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.push_back("file://" + dir / file);
        e2e::RunResult r = e2e::Run(chromium, args, dir.path(), "", 120);
        EXPECT_TRUE(e2e::Exists(dir / png)) << r.err;
        return png;
    }

    Probe Look(const std::string& png, int x0, int y0, int x1, int y1,
               const std::string& colour = "") {
        std::vector<std::string> args = {kSource + "/tests/python/png_probe.py",
                                         dir / png,
                                         std::to_string(x0),
                                         std::to_string(y0),
                                         std::to_string(x1),
                                         std::to_string(y1)};
        if (!colour.empty()) args.push_back(colour);
        e2e::RunResult r = e2e::Run(python, args, dir.path());
        Probe p;
        std::istringstream in(r.out);
        in >> p.width >> p.height >> p.count >> p.topX >> p.topY;
        EXPECT_EQ(r.code, 0) << r.err;
        return p;
    }

    // The size the SVG asks for.
    static void Size(const std::string& svg, int* w, int* h) {
        *w = std::atoi(plottest::Attr(svg, svg.find("<svg"), "width").c_str());
        *h = std::atoi(plottest::Attr(svg, svg.find("<svg"), "height").c_str());
    }

    // The common checks of one plot's first panel: labels below and beside it, something
    // of colour drawn inside it. Returns the panel's mapping.
    plottest::Group Checked(const std::string& file, const std::string& png,
                            const std::string& colour, int minPixels) {
        std::string svg = e2e::ReadFile(dir / file);
        plottest::Group g = plottest::CurveGroups(svg).at(0);
        // The panel's rectangle: that of its clip path (a waterfall's stack fills all of it).
        size_t clip = svg.find("<clipPath");
        int left = std::atoi(plottest::Attr(svg, clip, "x").c_str());
        int top = std::atoi(plottest::Attr(svg, clip, "y").c_str());
        int right = left + std::atoi(plottest::Attr(svg, clip, "width").c_str());
        int bottom = top + std::atoi(plottest::Attr(svg, clip, "height").c_str());
        Probe inside = Look(png, left + 2, top + 2, right - 2, bottom - 2, colour);
        EXPECT_GE(inside.count, minPixels) << file << ": the plot is blank";
        Probe xLabels = Look(png, left - 20, bottom + 8, right + 20, bottom + 50);
        EXPECT_GT(xLabels.count, 100) << file << ": no x-axis labels";
        Probe yLabels = Look(png, 0, top - 10, left - 6, bottom + 10);
        EXPECT_GT(yLabels.count, 100) << file << ": no y-axis labels";
        Probe title = Look(png, 0, 0, int(g.x.p1), 40);
        EXPECT_GT(title.count, 100) << file << ": no title";
        return g;
    }

    e2e::TempDir dir;
    std::string chromium, xmllint, python;
    int runs = 0;
};

TEST_F(PlotBrowser, ExampleResonanceStandsAtItsFrequency) {
    e2e::WriteFile(dir / "RUN1.46D", e2e::ReadFile(kSource + "/examples/RUN1.46D"));
    ASSERT_EQ(Datexp({"RUN1.46D"}).code, 0);
    e2e::RunResult r = Datexp({"RUN1.46D", "/G"});
    ASSERT_EQ(r.code, 0) << r.out;
    WellFormed("RUN1.SVG");
    int w = 0, h = 0;
    Size(e2e::ReadFile(dir / "RUN1.SVG"), &w, &h);
    std::string png = Render("RUN1.SVG", w, h);
    plottest::Group g = Checked("RUN1.SVG", png, kCurve, 300);

    // The peak of the text export's viewed column, and where the browser drew the curve's
    // highest pixel.
    double peakX = 0, peakY = -1e9;
    for (const auto& row : plottest::DataRows(e2e::ReadFile(dir / "RUN1.ASC")))
        if (row[3] > peakY) peakY = row[3], peakX = row[0];
    EXPECT_NEAR(peakX, 30000, 1024);
    Probe curve = Look(png, int(g.x.p0) + 2, int(g.y.p1), int(g.x.p1) - 2, int(g.y.p0), kCurve);
    EXPECT_NEAR(curve.topX, g.x.Pixel(peakX), 3.0);
    EXPECT_NEAR(curve.topY, g.y.Pixel(peakY), 3.0);
}

TEST_F(PlotBrowser, EveryKindDrawsAndTheBatchPageOpens) {
    // An octave display, bars on a log axis.
    dxtest::DisplaySpec oct;
    oct.group = 1;
    oct.meas = 21;
    oct.more = [] {
        cat::OctaveResolution().set(1);
        cat::OctaveSpan().setOctaves(1, 11);
    };
    dxtest::WriteDisplayFile(dir / "OCT.46D", oct, [](int32_t i, float* re, float* im) {
        *re = float(0.2 + 0.03 * i);
        *im = 0;
    });
    // A capture of 16 kilopoints that clips at its peaks.
    CaptureHeader cap;
    cap.lenKpts = 16;
    cap.baseIdx = 1;
    cap.rateCode = 19;
    uint8_t hb[kCaptureHeaderLen];
    cap.Encode(hb);
    std::string capFile = std::string(FileSignature(kCapArbFile), kSignatureLen) +
                          wftest::Le16(kCapArbFile) +
                          wftest::Framed(std::string(reinterpret_cast<char*>(hb), sizeof hb));
    for (int i = 0; i < 16384; ++i) {
        double v = 1.4 * std::sin(2 * 3.14159265358979 * 3 * i / 16384.0) / 1.25;
        v = std::max(-1.0, std::min(1.0, v));
        capFile += wftest::Le32(uint32_t(int32_t(v * ((1 << 30) - 1))));
    }
    e2e::WriteFile(dir / "CAP.46C", capFile);
    // A waterfall of 30 traces on display A.
    dxtest::FreshSettings();
    wftest::WfFile wf;
    wf.side[0].traces = 30;
    wf.side[0].pointsPerTrace = 512;
    e2e::WriteFile(dir / "WF.46W", wftest::BuildWaterfall(wf));

    for (const char* name : {"OCT", "CAP", "WF"}) {
        SCOPED_TRACE(name);
        std::string in = std::string(name) + (name[0] == 'O'   ? ".46D"
                                              : name[0] == 'C' ? ".46C"
                                                               : ".46W");
        e2e::RunResult r = Datexp({in, "/G", "/Wa0-29"});
        ASSERT_EQ(r.code, 0) << r.out;
        std::string svgName = std::string(name) + ".SVG";
        WellFormed(svgName);
        int w = 0, h = 0;
        Size(e2e::ReadFile(dir / svgName), &w, &h);
        std::string png = Render(svgName, w, h);
        plottest::Group g = Checked(svgName, png, kCurve, 300);
        if (name[0] == 'C') {
            Probe marks =
                Look(png, int(g.x.p0), int(g.y.p1) - 1, int(g.x.p1), int(g.y.p0) + 1, kClip);
            EXPECT_GT(marks.count, 20) << "clipping marked";
        }
        if (name[0] == 'W') {
            // Trace numbers and averages at the side of the stack.
            Probe side = Look(png, int(g.x.p1) + 4, 0, w, h);
            EXPECT_GT(side.count, 200);
        }
    }

    // The page of a batch: every file under its heading, in sorted order.
    e2e::RunResult r = Datexp({"*.46?", "INDEX.HTML", "/G", "/Wa0-29"});
    ASSERT_EQ(r.code, 0) << r.out;
    WellFormed("INDEX.HTML");
    std::string page = e2e::ReadFile(dir / "INDEX.HTML");
    size_t cap1 = page.find("<h2>CAP.46C"), oct1 = page.find("<h2>OCT.46D"),
           wf1 = page.find("<h2>WF.46W");
    ASSERT_NE(cap1, std::string::npos);
    EXPECT_LT(cap1, oct1);
    EXPECT_LT(oct1, wf1);
    EXPECT_EQ(page.find("<?xml"), std::string::npos) << "inline SVG carries no declaration";
    std::string png = Render("INDEX.HTML", 1100, 3000);
    Probe all = Look(png, 0, 0, 1100, 3000, kCurve);
    EXPECT_GT(all.count, 3000);
    // The plots stand one below the other: the last one (the waterfall) lies below the
    // height of the first two, within its own height and the headings.
    int w = 0, hCap = 0, hOct = 0, hWf = 0;
    Size(e2e::ReadFile(dir / "CAP.SVG"), &w, &hCap);
    Size(e2e::ReadFile(dir / "OCT.SVG"), &w, &hOct);
    Size(e2e::ReadFile(dir / "WF.SVG"), &w, &hWf);
    Probe last = Look(png, 0, hCap + hOct, 1100, hCap + hOct + hWf + 300, kCurve);
    EXPECT_GT(last.count, 1000);
}

}  // namespace
