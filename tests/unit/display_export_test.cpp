// The display export to text: the settings lines, the column heading, one line per
// exported point, the options that drop the header or the viewed column, files of two
// vectors, and the viewed values of every view.
#include <gtest/gtest.h>

#include <cmath>

#include "files/buffer.h"
#include "unit/display_fixture.h"

namespace {

using namespace dxtest;

// Settings and exportOptions are globals, so the reset runs on both sides of each test; options
// set inside a test stay in force for its later conversions.
class DisplayExportTest : public ::testing::Test {
protected:
    void SetUp() override { FreshSettings(); }
    void TearDown() override { FreshSettings(); }

    // Index of the line after "****DATA BEGINS****" and its heading.
    static size_t DataStart(const std::vector<std::string>& lines, size_t from = 0) {
        // The marker line is followed by the column heading, so data starts two lines after it.
        // Without a marker at or after from the result is lines.size(); starting from the first
        // result finds the second vector.
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i] == "****DATA BEGINS****") return i + 2;
        return lines.size();
    }
    // Counts the leading numbers of a line. Room for five lets an unwanted extra column show up as
    // 5 instead of passing as 4.
    static int Columns(const std::string& line) {
        double v[5];
        return std::sscanf(line.c_str(), "%lf\t %lf\t %lf\t %lf\t %lf", &v[0], &v[1], &v[2], &v[3],
                           &v[4]);
    }

    ScratchDir dir;
};

TEST_F(DisplayExportTest, SettingsHeadingAndOneLinePerDisplayedLine) {
    WriteDisplayFile(dir / "RUN1.46D", DisplaySpec{});
    Conversion r = Convert(dir / "RUN1.46D", dir / "RUN1.ASC");
    ASSERT_EQ(r.result, 0) << r.console;
    std::vector<std::string> lines = CrLfLines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Measure Group: FFT");
    EXPECT_EQ(lines[1], "Measurement: FFT ch1");
    // Only the FFT group's settings of list 1 appear; list 3, 5 and 6 follow.
    EXPECT_NE(r.out.find("\r\nFFT Lines:  400 \r\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Octave Span: "), std::string::npos);
    EXPECT_EQ(r.out.find("# of Points: "), std::string::npos);
    EXPECT_NE(r.out.find("\r\nTrigger Mode: Free Run\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("\r\nCh2 Input Range: "), std::string::npos);
    EXPECT_EQ(r.out.find("Resp. Name: "), std::string::npos);  // modal parameters not valid

    size_t d = DataStart(lines);
    ASSERT_LT(d, lines.size());
    EXPECT_EQ(lines[d - 1], "            x  \t         Real    \t         Imag    \t      Log Mag");
    ASSERT_EQ(lines.size() - d, 401u);
    // The first point is 1 - 0.5i: 10 log10(1 + 0.25) = 0.9691001.
    EXPECT_EQ(lines[d], "              0\t                1\t             -0.5\t  " +
                            std::string("      0.9691001"));
    char second[120];
    // Point 1 is 2 - i with squared magnitude 5. The expected value is rounded to float before
    // printing, as the viewed values are floats.
    std::snprintf(second, sizeof second, "%15.7lg\t  %15.7g\t  %15.7g\t  %15.7g", 256.0, 2.0, -1.0,
                  double(float(10.0 * std::log10(5.0))));
    EXPECT_EQ(lines[d + 1], second);

    // The console shows the first two settings and the first point.
    EXPECT_NE(r.console.find("\nMeasure Group: FFT"), std::string::npos);
    EXPECT_NE(r.console.find("\nMeasurement: FFT ch1"), std::string::npos);
    EXPECT_NE(r.console.find("\n\n**** First data point ****\n            x           Real"
                             "           Imag     Log Mag\n              0              1"
                             "           -0.5      0.9691001"),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("\nProcessing ... "), std::string::npos);
}

TEST_F(DisplayExportTest, DataOnlyAndWithoutViewedColumn) {
    WriteDisplayFile(dir / "RUN1.46D", DisplaySpec{});
    exportOptions.dataOnly = 1;
    Conversion r = Convert(dir / "RUN1.46D", dir / "D.ASC");
    std::vector<std::string> lines = CrLfLines(r.out);
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(Columns(lines[0]), 4);

    // The options carry over from the first conversion, so dataOnly is put back for the heading to
    // return.
    exportOptions.dataOnly = 0;
    exportOptions.showViewed = 0;
    r = Convert(dir / "RUN1.46D", dir / "N.ASC");
    lines = CrLfLines(r.out);
    size_t d = DataStart(lines);
    EXPECT_EQ(lines[d - 1], "            x  \t         Real    \t         Imag");
    ASSERT_EQ(lines.size() - d, 401u);
    EXPECT_EQ(lines[d], "              0\t                1\t             -0.5");
    EXPECT_EQ(r.console.find("Log Mag"), std::string::npos);
}

TEST_F(DisplayExportTest, TwoVectorsShareOneSettingsText) {
    std::string one = WriteDisplayFile(dir / "ONE.46D", DisplaySpec{});
    SaveBytes(dir / "TWO.46D", TwoVectors(one, 2.0f));
    Conversion r = Convert(dir / "TWO.46D", dir / "TWO.ASC");
    ASSERT_EQ(r.result, 0) << r.console;
    std::vector<std::string> lines = CrLfLines(r.out);
    size_t first = DataStart(lines);
    size_t second = DataStart(lines, first);
    // From data to data: the 401 points of the first vector, then the marker and heading of the
    // second.
    ASSERT_EQ(second - first, 401u + 2);
    ASSERT_EQ(lines.size() - second, 401u);
    EXPECT_EQ(lines[second].substr(0, 33), "              0\t                2");
    size_t settings = 0;
    // rfind with position 0 is a starts-with test; the comparison adds 1 for each line that opens
    // a settings text.
    for (const std::string& l : lines) settings += l.rfind("Measure Group: ", 0) == 0;
    EXPECT_EQ(settings, 1u);

    // With /D nothing separates the two vectors.
    exportOptions.dataOnly = 1;
    r = Convert(dir / "TWO.46D", dir / "TWOD.ASC");
    EXPECT_EQ(CrLfLines(r.out).size(), 802u);
}

TEST_F(DisplayExportTest, NicholsViewDropsTheViewedColumnForTheRun) {
    DisplaySpec nichols;
    nichols.view = 8;
    WriteDisplayFile(dir / "NI.46D", nichols);
    Conversion r = Convert(dir / "NI.46D", dir / "NI.ASC");
    ASSERT_EQ(r.result, 0);
    EXPECT_NE(r.console.find("\nNichols viewed data not shown"), std::string::npos);
    std::vector<std::string> lines = CrLfLines(r.out);
    EXPECT_EQ(Columns(lines.back()), 3);

    // This file has the log magnitude view, yet its export also has three columns: the Nichols
    // file switched the viewed column off for later conversions too, and the message is not
    // repeated.
    WriteDisplayFile(dir / "LM.46D", DisplaySpec{});
    r = Convert(dir / "LM.46D", dir / "LM.ASC");
    EXPECT_EQ(r.console.find("viewed data not shown"), std::string::npos);
    EXPECT_EQ(Columns(CrLfLines(r.out).back()), 3);
}

TEST_F(DisplayExportTest, AveragesShownAreThoseDone) {
    DisplaySpec s;
    // The setting asks for 10 averages; the text must show the count from the header instead.
    s.more = [] { cat::NumAvgs().set(10); };
    std::string b = WriteDisplayFile(dir / "AV.46D", s);
    Layout l = LayoutOf(b);
    // With the upper half nonzero, reading all 32 bits would give 458755, so the test tells the
    // two readings apart.
    PutLE32(U8(b, l.header + kHdrAvgDone), 0x00070003);  // low 16 bits: 3 averages done
    // The header was changed after it was written, so its checksum is computed again before the
    // file is saved.
    FixHeaderSum(b, l.header);
    SaveBytes(dir / "AV.46D", b);
    Conversion r = Convert(dir / "AV.46D", dir / "AV.ASC");
    ASSERT_EQ(r.result, 0);
    EXPECT_NE(r.out.find("\r\n# Avgs:    3\r\n"), std::string::npos);
}

TEST_F(DisplayExportTest, ModalParametersPrintedWhenValid) {
    WriteDisplayFile(dir / "M.46D", DisplaySpec{});
    exportOptions.modalGiven = 1;
    cat::ModalValid().set(1);
    cat::RespName().set("HEAD");
    cat::RespDirection().set(9);
    // Fields not set here print their defaults: NONE, number 1 and direction Scalar; direction
    // code 9 prints as +Z.
    Conversion r = Convert(dir / "M.46D", dir / "M.ASC");
    EXPECT_NE(r.out.find("\r\nRef. Name: NONE\r\nRef. Number: 1\r\nRef. Direction: Scalar\r\n"
                         "Resp. Name: HEAD\r\nResp. Number: 1\r\nResp. Direction: +Z\r\n****"),
              std::string::npos)
        << r.out.substr(0, 2000);
}

TEST_F(DisplayExportTest, ViewedValuesOfEachView) {
    // Three points as real, imaginary pairs: 3 + 4i, zero, and -1. Zero has no logarithm, so the
    // log view gives -25250000 for it; -1 has phase pi.
    const float pts[] = {3.0f, 4.0f, 0.0f, 0.0f, -1.0f, 0.0f};
    struct Case {
        int16_t view;
        int16_t meas;
        float expect[3];
    };
    const Case cases[] = {
        {0, 0, {float(10 * std::log10(25.0)), -25250000.0f, 0.0f}},
        {0, 7, {float(5 * std::log10(25.0)), -25250000.0f, 0.0f}},  // coherence: 5 log10
        {1, 0, {5.0f, 0.0f, 1.0f}},
        {2, 0, {25.0f, 0.0f, 1.0f}},
        {3, 0, {3.0f, 0.0f, -1.0f}},
        {4, 0, {4.0f, 0.0f, 0.0f}},
        {5, 0, {float(std::atan2(4.0, 3.0)), 0.0f, 3.1415927f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // ViewedValues takes no view argument; it goes by the live settings, so both are set
        // before the call.
        cat::ViewType().set(c.view);
        cat::Measurement().set(c.meas);
        float out[3];
        ViewedValues(out, pts, 3, 0);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out[i], c.expect[i]) << i;
        // The on-disk form gives the same values.
        uint8_t bytes[24];
        // The same points as little-endian floats; the results must match exactly, not just within
        // rounding.
        for (int i = 0; i < 6; ++i) PutLEFloat(bytes + 4 * i, pts[i]);
        float fromBytes[3];
        ViewedValues(fromBytes, bytes, 3, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fromBytes[i], out[i]);
    }
}

TEST_F(DisplayExportTest, UnwrappedPhaseAddsATurnAtEachJump) {
    cat::ViewType().set(6);
    // A large step counts as a jump. From 3.0 to -3.1 is -6.1, so 2 pi is added from there on and
    // -3.1 becomes 3.1831853; from -2.9 to 3.0 is +5.9, which takes it off again. Cosine and sine
    // give unit vectors whose phases are these angles.
    const double phases[] = {3.0, -3.1, -2.9, 3.0, 0.5, -0.5};
    float pts[12];
    for (int i = 0; i < 6; ++i) {
        pts[2 * i] = float(std::cos(phases[i]));
        pts[2 * i + 1] = float(std::sin(phases[i]));
    }
    float out[6];
    ViewedValues(out, pts, 6, 0);
    EXPECT_NEAR(out[0], 3.0, 1e-5);
    EXPECT_NEAR(out[1], -3.1 + 6.2831855, 1e-5);
    EXPECT_NEAR(out[2], -2.9 + 6.2831855, 1e-5);
    EXPECT_NEAR(out[3], 3.0, 1e-5);  // back across the jump: the turn is taken off again
    EXPECT_NEAR(out[4], 0.5, 1e-5);
    EXPECT_NEAR(out[5], -0.5, 1e-5);  // a sign change without a jump keeps the offset
}

// Two-channel lists print the second channel's elements when asked; other lists have
// none and print the same whatever the selector.
TEST_F(DisplayExportTest, ChannelSelectorChoosesTheSecondElements) {
    // The settings text goes to memory so that two runs can be compared as strings. Standard
    // output is captured around the call and dropped, which keeps console text out of the test's
    // own output.
    auto text = [](int16_t list, int16_t sel) {
        MemSocket m(8192);
        ::testing::internal::CaptureStdout();
        WriteSettingsText(&m, list, SettingsLabels(list), 1, sel);
        ::testing::internal::GetCapturedStdout();
        return std::string(reinterpret_cast<char*>(m.base), size_t(m.len));
    };
    std::string a = text(measLst, 0), b = text(measLst, 1);
    EXPECT_NE(a.find("Measurement: FFT ch1\r\n"), std::string::npos);
    EXPECT_NE(b.find("Measurement: FFT ch2\r\n"), std::string::npos);
    EXPECT_EQ(text(inputLst, 1), text(inputLst, 0));
}

}  // namespace
