// The universal-file export, read back by a parser of dataset 58 written from the record
// layout (fixed columns, E13.5 fields, six values a line), and the modal parameter file.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <regex>

#include "files/buffer.h"
#include "params/axes.h"
#include "unit/display_fixture.h"
#include "unit/uff_reader.h"

namespace {

using namespace dxtest;

// Checks what the exporter writes for small display files built on the spot, and how it fills in
// the node names, numbers and directions. A test describes a display in a DisplaySpec, writes it
// to a scratch directory, converts it and compares the text by column or through ParseDataset.
// Settings, export options and the modal list are globals shared by all tests, so the fixture
// resets them on both sides of each one. Options must be set after FreshSettings and before
// Convert. The last test calls only LoadModalFile and inspects the list it builds.
class UffExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSettings();
        exportOptions.outFormat = 1;
    }
    void TearDown() override {
        // The list hangs off the global modalList, so it would outlive the fixture and could match
        // RUN1.46D in a later test.
        FreeModalFile();
        FreshSettings();
    }

    // Converts a display of spec, with modal parameters from /P unless noParams.
    Conversion Export(const DisplaySpec& spec, bool noParams = false) {
        WriteDisplayFile(dir / "RUN1.46D", spec);
        if (!noParams) {
            exportOptions.modalGiven = 1;
            cat::ModalValid().set(1);
        }
        return Convert(dir / "RUN1.46D", dir / "RUN1.UFF");
    }

    // gtest builds a new fixture for each test, so files never carry over between tests; cases
    // looped within one test overwrite the same RUN1.46D.
    ScratchDir dir;
};

TEST_F(UffExportTest, ComplexSpectrumOf400Lines) {
    Conversion r = Export(DisplaySpec{});
    ASSERT_EQ(r.result, 0) << r.console;
    std::vector<std::string> lines = CrLfLines(r.out);
    Dataset58 d = ParseDataset(lines);
    EXPECT_EQ(d.functionType, 12);
    EXPECT_EQ(d.respName, "NONE      ");
    EXPECT_EQ(d.respNum, 1);
    EXPECT_EQ(d.respDir, 0);
    EXPECT_EQ(d.ordinate, 5);
    EXPECT_EQ(d.count, 401);
    EXPECT_EQ(d.evenSpacing, 1);
    EXPECT_EQ(d.xMin, 0.0);
    EXPECT_EQ(d.xInc, 256.0);
    EXPECT_EQ(d.zValue, 0.0);
    // Columns 56 to 68 of record 7. The raw text is compared because the parser's pattern accepts
    // either case of the exponent letter and would miss a change.
    EXPECT_EQ(lines[8].substr(56), "  0.00000e+00");
    EXPECT_EQ(d.abscissaKind, 18);
    EXPECT_EQ(d.valuesPerLine.size(), 134u);
    EXPECT_EQ(d.valuesPerLine.back(), 4);
    for (int i = 0; i < 401; ++i) {
        // Real and imaginary parts alternate, so point i sits at 2i and 2i + 1. These values need
        // at most four significant digits, so the six of E13.5 carry them exactly.
        EXPECT_DOUBLE_EQ(d.values[size_t(2 * i)], double(i + 1)) << i;
        EXPECT_DOUBLE_EQ(d.values[size_t(2 * i + 1)], -(i + 1) / 2.0) << i;
    }
    // linesUsed includes the closing -1 line, so equality means nothing follows the dataset.
    EXPECT_EQ(d.linesUsed, lines.size());
}

TEST_F(UffExportTest, FunctionTypeAndAxisOfEachMeasurement) {
    struct Case {
        const char* what;
        DisplaySpec spec;
        // lastLine is the number of values on the final data line. It is 0 when the values fill
        // whole lines, because an empty line then still follows: 402 values give 67 full lines and
        // an empty 68th.
        int type, ordinate, count, abscissa, dataLines, lastLine;
    };
    DisplaySpec psd;
    psd.psd = 1;
    DisplaySpec autoCorr;
    autoCorr.meas = 11;
    DisplaySpec cross;
    cross.meas = 8;
    cross.lines = 1;  // 200 lines: 201 points, 402 values, 67 full lines
    DisplaySpec time;
    time.meas = 3;
    DisplaySpec xcorr;
    xcorr.meas = 13;
    DisplaySpec coh;
    coh.meas = 7;
    DisplaySpec frf;
    frf.meas = 10;
    const Case cases[] = {
        {"PSD on", psd, 9, 5, 401, 18, 134, 4},
        {"AutoCorr.1", autoCorr, 7, 2, 512, 17, 86, 2},
        {"cross spectrum", cross, 3, 5, 201, 18, 68, 0},
        {"Time 2", time, 1, 2, 1024, 17, 171, 4},
        {"X-Corr.", xcorr, 8, 2, 512, 17, 86, 2},
        {"Coherence", coh, 6, 5, 401, 18, 134, 4},
        {"<F2>/<F1>", frf, 4, 5, 401, 18, 134, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Export left modal settings behind in the previous pass; resetting also means outFormat
        // has to be set again.
        FreshSettings();
        exportOptions.outFormat = 1;
        Conversion r = Export(c.spec);
        ASSERT_EQ(r.result, 0) << r.console;
        Dataset58 d = ParseDataset(CrLfLines(r.out));
        EXPECT_EQ(d.functionType, c.type);
        EXPECT_EQ(d.ordinate, c.ordinate);
        EXPECT_EQ(d.count, c.count);
        EXPECT_EQ(d.abscissaKind, c.abscissa);
        EXPECT_EQ(int(d.valuesPerLine.size()), c.dataLines);
        EXPECT_EQ(d.valuesPerLine.back(), c.lastLine);
        if (c.abscissa == 17) {
            double dt = SampleInterval(cat::Span(), dLive);
            // Six significant digits round by at most 5 parts in a million, which the relative
            // tolerance of 1e-5 covers.
            EXPECT_NEAR(d.xInc, dt, dt * 1e-5);
            double x0 = c.count == 1024 ? 0.0 : -255 * dt;  // lag axis: (0 - 511/2) steps
            EXPECT_NEAR(d.xMin, x0, dt * 1e-3);
        }
    }
}

TEST_F(UffExportTest, MeasurementsWithoutFunctionTypeStopAfterTheIdLines) {
    DisplaySpec octave;
    octave.group = 1;
    octave.meas = 21;
    DisplaySpec sweep;
    sweep.group = 2;
    sweep.meas = 30;
    // Only meas changes here, the group stays at its default, so the measurement number alone must
    // cause the refusal.
    DisplaySpec winTime;
    winTime.meas = 4;
    for (const DisplaySpec& s : {octave, sweep, winTime}) {
        FreshSettings();
        exportOptions.outFormat = 1;
        Conversion r = Export(s);
        EXPECT_EQ(r.result, 3);
        EXPECT_NE(r.console.find("\nError writing UFF file: process aborted"), std::string::npos);
        EXPECT_EQ(r.out, "");  // a failed conversion leaves no output
    }
}

TEST_F(UffExportTest, DateLineIsTheInputFilesTime) {
    WriteDisplayFile(dir / "RUN1.46D", DisplaySpec{});
    // The time has to be set between writing and converting, which is why this test does not go
    // through Export.
    e2e::SetMtime(dir / "RUN1.46D", 2026, 1, 2, 3, 4, 5);
    exportOptions.modalGiven = 1;
    cat::ModalValid().set(1);
    Conversion r = Convert(dir / "RUN1.46D", dir / "RUN1.UFF");
    EXPECT_EQ(CrLfLines(r.out)[4], "02-Jan-26 03:04:05");
}

TEST_F(UffExportTest, TwoVectorsGiveTwoDatasets) {
    std::string one = WriteDisplayFile(dir / "ONE.46D", DisplaySpec{});
    SaveBytes(dir / "TWO.46D", TwoVectors(one, 3.0f));
    exportOptions.modalGiven = 1;
    cat::ModalValid().set(1);
    Conversion r = Convert(dir / "TWO.46D", dir / "TWO.UFF");
    ASSERT_EQ(r.result, 0);
    std::vector<std::string> lines = CrLfLines(r.out);
    Dataset58 a = ParseDataset(lines);
    // The second parse starts right after the first dataset's closing line. Its first value is 3
    // where the unmodified vector has 1, so the second vector's own data was exported.
    Dataset58 b = ParseDataset(lines, a.linesUsed);
    EXPECT_EQ(a.linesUsed + b.linesUsed, lines.size());
    EXPECT_EQ(b.values[0], 3.0);
}

TEST_F(UffExportTest, ModalFileEntryGivesTheNodes) {
    InDir here(dir.path());
    // The lower-case run1.46d must still match RUN1.46D. modalGiven stays unset, so the nodes can
    // come only from this list.
    SaveBytes("modal.txt", "run1.46d,HEAD,1,3,BASE,2,-3\nOTHER.46D,AVERYLONGNAME,7,0,B,8,1\n");
    ASSERT_EQ(LoadModalFile("modal.txt"), 0);
    DisplaySpec frf;
    frf.meas = 9;
    WriteDisplayFile("RUN1.46D", frf);
    Conversion r = Convert("RUN1.46D", "RUN1.UFF");
    ASSERT_EQ(r.result, 0) << r.console;
    EXPECT_EQ(CrLfLines(r.out)[7],
              "    4         0    0         0 HEAD               1   3 BASE               2  -3");
    ASSERT_NE(modalList, nullptr);
    // Only the entry that matched the converted file is marked; the other stays 0.
    EXPECT_EQ(modalList->used, 1);
    ASSERT_NE(modalList->next, nullptr);
    EXPECT_EQ(modalList->next->used, 0);
    EXPECT_STREQ(modalList->next->respName, "AVERYLONGN");  // cut at ten characters
}

// A listed file without parameters is exported without a dialogue, with the parameters
// the display file carries.
TEST_F(UffExportTest, ListedFileWithoutParametersUsesItsOwn) {
    DisplaySpec s;
    s.meas = 9;
    s.more = [] {
        cat::ModalValid().set(1);
        cat::RespName().set("WING");
        cat::RespNumber().set(12);
        // A stored direction is an index from 0 for the range -6 to 6, so 8 is exported as 8 - 6 =
        // 2.
        cat::RespDirection().set(8);
    };
    InDir here(dir.path());
    WriteDisplayFile("RUN1.46D", s);
    // Clears the values set while the file was written, so WING, 12 and 2 can reach the output
    // only by being read back from it.
    FreshSettings();
    exportOptions.outFormat = 1;
    SaveBytes("modal.txt", "RUN1.46D\n");
    ASSERT_EQ(LoadModalFile("modal.txt"), 0);
    Conversion r = Convert("RUN1.46D", "RUN1.UFF");
    ASSERT_EQ(r.result, 0) << r.console;
    EXPECT_EQ(r.console.find("Enter modal parameters"), std::string::npos);
    EXPECT_EQ(CrLfLines(r.out)[7],
              "    4         0    0         0 WING              12   2 NONE               1   0");
}

TEST_F(UffExportTest, ModalFileLines) {
    struct Case {
        const char* what;
        std::string text;
        int16_t result;
        int entries;
    };
    const Case cases[] = {
        {"names and parameters", "A.46D\nB.46D,,R,1,,,6,F,2,-6,,\n", 0, 2},
        {"last line without newline is ignored", "A.46D\nB.46D", 0, 1},
        {"direction 7 on line 2", "A.46D\nB.46D,R,1,7,F,2,0\n", 2, 2},
        {"missing field on line 3", "A.46D\nB.46D\nC.46D,R,1,2,F,2\n", 3, 3},
        {"bad first line", "A.46D,R,1,-7,F,2,0\n", 1, 1},
        {"blank lines name no file", "\nA.46D\n\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveBytes(dir / "m.txt", c.text);
        EXPECT_EQ(LoadModalFile((dir / "m.txt").c_str()), c.result);
        int n = 0;
        for (ModalEntry* e = modalList; e; e = e->next) ++n;
        // Nothing frees the list between cases, so these counts also show that a load replaces the
        // earlier list instead of adding to it.
        EXPECT_EQ(n, c.entries);
    }
    // Runs of commas count as one separator and trailing ones are ignored, so the second line
    // reads as R, 1, 6, F, 2, -6.
    SaveBytes(dir / "m.txt", "A.46D\nB.46D,,R,1,,,6,F,2,-6,,\n");
    ASSERT_EQ(LoadModalFile((dir / "m.txt").c_str()), 0);
    // A line with only a file name is marked by this special direction, which tells it apart from
    // a real direction of 0.
    EXPECT_EQ(modalList->respDir, kNoModalParams);
    const ModalEntry* b = modalList->next;
    EXPECT_STREQ(b->fileName, "B.46D");
    EXPECT_STREQ(b->respName, "R");
    EXPECT_EQ(b->respNum, 1);
    EXPECT_EQ(b->respDir, 6);
    EXPECT_STREQ(b->refName, "F");
    EXPECT_EQ(b->refNum, 2);
    EXPECT_EQ(b->refDir, -6);
    // A file that cannot be opened gives the same 1 as an error on the first line.
    EXPECT_EQ(LoadModalFile((dir / "missing.txt").c_str()), 1);
    EXPECT_EQ(LoadModalFile(dir.path().c_str()), 1);  // a directory cannot be read
}

}  // namespace
