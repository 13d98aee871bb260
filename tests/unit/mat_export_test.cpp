// The MAT export, checked by what users load it with: each file is read by scipy.io
// (tests/python/check_mat.py) and compared with the matrices the fixture's points give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "files/buffer.h"
#include "needs.h"
#include "params/axes.h"
#include "unit/display_fixture.h"

namespace {

using namespace dxtest;

// tests/python/check_mat.py, found from this source file's own directory.
std::string Checker() {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/../python/check_mat.py";
}

// One expected matrix: its columns as the export should write them.
struct Matrix {
    std::string name;
    bool complex = true;
    std::vector<std::vector<double>> re, im;
};

std::string Json(const std::vector<Matrix>& ms) {
    std::string j = "[";
    auto cols = [](const std::vector<std::vector<double>>& c) {
        std::string s = "[";
        for (size_t k = 0; k < c.size(); ++k) {
            s += k ? ",[" : "[";
            for (size_t i = 0; i < c[k].size(); ++i) {
                char v[40];
                std::snprintf(v, sizeof v, "%s%.9g", i ? "," : "", c[k][i]);
                s += v;
            }
            s += "]";
        }
        return s + "]";
    };
    for (size_t m = 0; m < ms.size(); ++m) {
        const Matrix& x = ms[m];
        j += m ? "," : "";
        j += "{\"name\":\"" + x.name + "\",\"rows\":" + std::to_string(x.re[0].size()) +
             ",\"cols\":" + std::to_string(x.re.size()) +
             ",\"complex\":" + (x.complex ? "true" : "false") + ",\"real\":" + cols(x.re);
        if (x.complex) j += ",\"imag\":" + cols(x.im);
        j += "}";
    }
    return j + "]";
}

class MatExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_OR_SKIP(std::system("/usr/bin/python3 -c 'import scipy.io' 2>/dev/null") == 0,
                     "python3-scipy");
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

    void Check(const std::string& mat, const std::vector<Matrix>& want) {
        SaveBytes("expect.json", Json(want));
        std::string cmd = "/usr/bin/python3 '" + Checker() + "' '" + mat + "' expect.json";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string said;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) said += buf;
        EXPECT_EQ(pclose(p), 0) << said;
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
    EXPECT_STREQ(fileNames.name[1], "run1.mat");  // the slot is left in lower case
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

TEST_F(MatExportTest, TwoVectorsAndAppendedInputs) {
    std::string one = WriteDisplayFile("ONE.46D", DisplaySpec{});
    SaveBytes("TWO.46D", TwoVectors(one, 2.0f));
    Conversion r = Convert("TWO.46D", "ALL.MAT");
    ASSERT_EQ(r.result, 0);
    exportOptions.openMode = 2;
    r = Convert("ONE.46D", "ALL.MAT");
    ASSERT_EQ(r.result, 0);
    Check("ALL.MAT", {Expect("all", 401, true, true), Expect("all", 401, true, true, 2.0f),
                      Expect("all", 401, true, true)});
}

TEST_F(MatExportTest, MatrixNameIsTheOutputNameWithoutExtension) {
    WriteDisplayFile("RUN1.46D", DisplaySpec{});
    const struct {
        const char* slot;
        const char* name;
    } cases[] = {{"A:\\OUT\\RUN1.MAT", "a:\\out\\run1"}, {"AB", "ab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        std::snprintf(fileNames.name[1], kNameSlotSize, "%s", c.slot);
        MemSocket m(256);
        displayBuf.outSoc = &m;
        WriteMatHeader(displayBuf);
        size_t n = std::strlen(c.name);
        ASSERT_EQ(m.len, int32_t(20 + n + 1));
        EXPECT_EQ(GetLE32(m.base + 16), n + 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.base) + 20, n + 1),
                  std::string(c.name, n + 1));
        displayBuf.outSoc = nullptr;
    }
}

}  // namespace
