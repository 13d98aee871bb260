// The MAT export, checked by what users load it with: each file is read by scipy.io
// (tests/python/check_mat.py) and Octave and compared with the matrices the fixture's
// points give; the matrix names and the names an existing file holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "files/buffer.h"
#include "needs.h"
#include "params/axes.h"
#include "files/export_names.h"
#include "unit/display_fixture.h"
#include "unit/mat_loaders.h"

namespace {

using namespace dxtest;

class MatExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_LOADER(HaveScipy(), "python3-scipy");
        FreshSettings();
        exportOptions.outFormat = 2;
    }
    void TearDown() override { FreshSettings(); }

    // The matrix of a fixture display as the settings now stand: x, the real parts, the
    // viewed values in Log Mag, and zeros / imaginary parts / zeros.
    static Matrix Expect(const std::string& name, int32_t rows, bool complex, bool viewed,
                         float scale = 1.0f) {
        Matrix m;
        m.name = name;
        m.complex = complex;
        m.re.resize(viewed ? 3 : 2);
        m.im.resize(m.re.size());
        XAxis* axis = displayBuf.axis;
        for (int32_t i = 0; i < rows; ++i) {
            float re, im;
            DefaultPoint(i, &re, &im);
            re *= scale;
            im *= scale;
            m.re[0].push_back(double(float(axis->x(i))));
            m.re[1].push_back(re);
            m.im[0].push_back(0.0);
            m.im[1].push_back(im);
            if (viewed) {
                m.re[2].push_back(double(float(10.0 * std::log10(double(re * re + im * im)))));
                m.im[2].push_back(0.0);
            }
        }
        return m;
    }

    // scipy reads every matrix in order; Octave, where installed, loads the file too.
    void Check(const std::string& mat, const std::vector<Matrix>& want) {
        EXPECT_EQ(ScipyVerdict(mat, want, dir.path()), "");
        if (HaveOctave() || UnderCi()) {
            EXPECT_EQ(OctaveVerdict(mat, want), "");
        }
    }

    ScratchDir dir;
    InDir here{dir.path()};
};

TEST_F(MatExportTest, ComplexDataWithViewedColumn) {
    WriteDisplayFile("RUN1.46D", DisplaySpec{});
    Conversion r = Convert("RUN1.46D", "RUN1.MAT");
    ASSERT_EQ(r.result, 0) << r.console;
    EXPECT_EQ(r.out.size(), 20u + 5 + 2 * 3 * 401 * 4);
    Check("RUN1.MAT", {Expect("run1", 401, true, true)});
    EXPECT_STREQ(fileNames.name[1], "RUN1.MAT");  // the driver's names are left alone
    EXPECT_NE(r.console.find("\nProcessing ... "), std::string::npos);
}

TEST_F(MatExportTest, WithoutViewedColumn) {
    WriteDisplayFile("RUN1.46D", DisplaySpec{});
    exportOptions.showViewed = 0;
    Conversion r = Convert("RUN1.46D", "N.MAT");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.out.size(), 20u + 2 + 2 * 2 * 401 * 4);
    Check("N.MAT", {Expect("n", 401, true, false)});
}

TEST_F(MatExportTest, RealDataHasNoImaginaryBlock) {
    DisplaySpec s;
    s.meas = 11;  // AutoCorr.1: real points on a lag axis
    s.view = 3;   // "Real Part"
    WriteDisplayFile("AC.46D", s);
    Conversion r = Convert("AC.46D", "AC.MAT");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.out.size(), 20u + 3 + 3 * 512 * 4);
    Matrix m = Expect("ac", 512, false, true);
    m.re[2] = m.re[1];           // the viewed values are the real parts
    EXPECT_LT(m.re[0][0], 0.0);  // the lag axis starts before 0
    Check("AC.MAT", {m});
}

TEST_F(MatExportTest, TwoVectorsAndAppendedInputsGetDistinctNames) {
    std::string one = WriteDisplayFile("ONE.46D", DisplaySpec{});
    SaveBytes("TWO.46D", TwoVectors(one, 2.0f));
    Conversion r = Convert("TWO.46D", "ALL.MAT");
    ASSERT_EQ(r.result, 0);
    exportOptions.openMode = 2;
    r = Convert("ONE.46D", "ALL.MAT");
    ASSERT_EQ(r.result, 0);
    Check("ALL.MAT", {Expect("all", 401, true, true), Expect("all_2", 401, true, true, 2.0f),
                      Expect("all_3", 401, true, true)});
    // Written anew (no /A), the file starts again from the plain name.
    exportOptions.openMode = 0;
    r = Convert("ONE.46D", "ALL.MAT");
    Check("ALL.MAT", {Expect("all", 401, true, true)});
}

// The names, which need no loader.
class MatNames : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSettings();
        exportOptions.outFormat = 2;
    }
    void TearDown() override { FreshSettings(); }
    ScratchDir dir;
    InDir here{dir.path()};
};

TEST_F(MatNames, AppendingKeepsClearOfTheNamesInTheFile) {
    WriteDisplayFile("RUN1.46D", DisplaySpec{});
    // A file made elsewhere that holds run1 and run1_2 already: a double matrix and a
    // text matrix, types the export never writes.
    std::string old;
    auto matrix = [&](uint32_t type, const std::string& name, size_t dataBytes) {
        uint8_t h[20];
        PutLE32(h, type);
        PutLE32(h + 4, 1);
        PutLE32(h + 8, uint32_t(dataBytes / 8));  // both types hold doubles
        PutLE32(h + 12, 0);
        PutLE32(h + 16, uint32_t(name.size() + 1));
        old += std::string(reinterpret_cast<char*>(h), 20) + name + '\0' +
               std::string(dataBytes, '\x3f');
    };
    matrix(0, "run1", 16);
    matrix(1, "run1_2", 8);
    SaveBytes("RUN1.MAT", old);
    exportOptions.openMode = 2;
    Conversion r = Convert("RUN1.46D", "RUN1.MAT");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.out.substr(0, old.size()), old);
    EXPECT_EQ(r.out.substr(old.size() + 20, 7), std::string("run1_3\0", 7));
    EXPECT_EQ(ReadMatNames("RUN1.MAT"), (std::set<std::string>{"run1", "run1_2", "run1_3"}));
}

TEST_F(MatNames, MatrixNamesLoadEverywhere) {
    const struct {
        const char* output;
        const char* name;
    } cases[] = {
        {"RUN1.MAT", "run1"},
        {"A:\\OUT\\RUN1.MAT", "run1"},      // no drive or directory
        {"data/frtonmid.mat", "frtonmid"},
        {"C:RUN1.MAT", "run1"},
        {"Run-1 (copy).v2.mat", "run_1__copy__v2"},  // only the last extension goes
        {"2ND.MAT", "x2nd"},                    // a letter first
        {"_tmp.mat", "x_tmp"},
        {"\xb5volts.mat", "x_volts"},          // a byte of another code page
        {"AB", "ab"},                           // no extension
        {".MAT", "x_mat"},                      // a dot file: the whole name
        {"dir.d/RUN1", "run1"},                 // a dotted directory is not the extension
    };
    for (const auto& c : cases) EXPECT_EQ(MatBaseName(c.output), c.name) << c.output;

    std::string longName(70, 'q');
    EXPECT_EQ(MatBaseName((longName + ".MAT").c_str()), std::string(63, 'q'));
    ExportNames names;
    names.matUsed = {"all_2", std::string(63, 'q')};
    EXPECT_EQ(names.TakeMatName("all"), "all");
    EXPECT_EQ(names.TakeMatName("all"), "all_3");  // all_2 is in the file already
    EXPECT_EQ(names.TakeMatName("all"), "all_4");
    EXPECT_EQ(names.TakeMatName(std::string(63, 'q')), std::string(61, 'q') + "_2");
}

TEST_F(MatNames, NamesOfDamagedFilesStopAtTheLastWholeMatrix) {
    WriteDisplayFile("RUN1.46D", DisplaySpec{});
    ASSERT_EQ(Convert("RUN1.46D", "GOOD.MAT").result, 0);
    std::string good = ReadBytes("GOOD.MAT");
    // A second record whose header claims more than the file holds, one with a name
    // length beyond reason, one of an unknown type, and a truncated header.
    std::string big = good.substr(0, 20) + good.substr(20);
    PutLE32(U8(big, 4), 0x7FFFFFFF);
    PutLE32(U8(big, 8), 0x7FFFFFFF);
    std::string longName = good;
    PutLE32(U8(longName, 16), 0xFFFFFFF0u);
    std::string sparse = good;
    PutLE32(U8(sparse, 0), 12);
    const struct {
        const char* what;
        std::string tail;
    } cases[] = {
        {"rows beyond the file", big},
        {"name length", longName},
        {"sparse type", sparse},
        {"half a header", good.substr(0, 10)},
    };
    for (const auto& c : cases) {
        SaveBytes("D.MAT", good + c.tail);
        EXPECT_EQ(ReadMatNames("D.MAT"), (std::set<std::string>{"good"})) << c.what;
    }
    EXPECT_TRUE(ReadMatNames("MISSING.MAT").empty());
}

}  // namespace
