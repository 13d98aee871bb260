// The bundled example display file examples/RUN1.46D: how it is made, that the committed
// file is exactly what the project's own writer makes, and that DATEXP exports it in all
// three formats as the README's first command does.
//
// To remake it after a change of the writer or the catalogue:
//   DX_WRITE_EXAMPLE=1 ./e2e_tests --gtest_filter='DatexpExample.*'
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>

#include "e2e/harness.h"
#include "unit/display_fixture.h"

namespace {

const std::string kExample = std::string(DX_SOURCE_DIR) + "/examples/RUN1.46D";

// A transfer function <F2/ F1> of 100 FFT lines over 0 to 102.4 kHz: a single resonance
// at 30 kHz with 5 % damping, shown in Log Mag.
std::string MakeExample(const std::string& path) {
    dxtest::FreshSettings();
    dxtest::DisplaySpec spec;
    spec.meas = 9;
    spec.lines = 0;
    return dxtest::WriteDisplayFile(path, spec, [](int32_t i, float* re, float* im) {
        double r = i * 1024.0 / 30000.0;
        std::complex<double> h = 1.0 / std::complex<double>(1.0 - r * r, 2.0 * 0.05 * r);
        *re = float(h.real());
        *im = float(h.imag());
    });
}

class DatexpExample : public ::testing::Test {
protected:
    void TearDown() override { dxtest::FreshSettings(); }
    e2e::TempDir dir;
};

TEST_F(DatexpExample, BundledFileIsWhatTheWriterMakes) {
    std::string made = MakeExample(dir / "RUN1.46D");
    const char* remake = std::getenv("DX_WRITE_EXAMPLE");
    if (remake && *remake == '1') e2e::WriteFile(kExample, made);
    std::string bundled = e2e::ReadFile(kExample);
    ASSERT_FALSE(bundled.empty()) << kExample;
    EXPECT_TRUE(bundled == made) << "examples/RUN1.46D differs from what the writer makes now";
}

TEST_F(DatexpExample, ExportsInAllThreeFormats) {
    e2e::WriteFile(dir / "RUN1.46D", e2e::ReadFile(kExample));
    e2e::RunResult r = e2e::Run("datexp", {"RUN1.46D"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::string> asc = dxtest::CrLfLines(e2e::ReadFile(dir / "RUN1.ASC"));
    ASSERT_GT(asc.size(), 101u);
    EXPECT_EQ(asc[1], "Measurement: <F2/ F1>");
    EXPECT_EQ(asc.back().substr(0, 15), "         102400");

    r = e2e::Run("datexp", {"RUN1.46D", "/U", "/PTIP,2,3,BASE,1,0"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::string> uff = dxtest::CrLfLines(e2e::ReadFile(dir / "RUN1.UFF"));
    ASSERT_GT(uff.size(), 8u);
    EXPECT_EQ(uff[7].substr(0, 5), "    4");
    EXPECT_EQ(uff.back(), "    -1");

    r = e2e::Run("datexp", {"RUN1.46D", "/M"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(e2e::ReadFile(dir / "RUN1.MAT").size(), 20u + 5 + 2 * 3 * 101 * 4);
}

}  // namespace
