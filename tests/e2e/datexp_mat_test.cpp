// datexp's MAT output as MATLAB users load it: several inputs appended to one file keep
// distinct matrix names, a matrix is named without the output's directory, and the
// numbers loaded by scipy and Octave are those of the ASCII export of the same display.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "files/export_names.h"
#include "unit/mat_loaders.h"
#include "unit/uff_reader.h"

namespace {

using dxtest::Matrix;

const std::string kExample = std::string(DX_SOURCE_DIR) + "/examples/RUN1.46D";

// The matrix the ASCII export of a display describes: x, real part and viewed value, the
// imaginary parts beside zeros.
Matrix FromAscii(const std::string& name, const std::string& asc) {
    Matrix m;
    m.name = name;
    m.re.resize(3);
    m.im.resize(3);
    size_t at = asc.find("****DATA BEGINS****");
    at = asc.find("\r\n", asc.find("\r\n", at) + 2) + 2;  // behind the column titles
    while (at < asc.size()) {
        double x, re, im, viewed;
        if (std::sscanf(asc.c_str() + at, "%lf %lf %lf %lf", &x, &re, &im, &viewed) != 4) break;
        m.re[0].push_back(x), m.re[1].push_back(re), m.re[2].push_back(viewed);
        m.im[0].push_back(0.0), m.im[1].push_back(im), m.im[2].push_back(0.0);
        at = asc.find("\r\n", at) + 2;
    }
    return m;
}

// The one file in dir whose name ends in ".mat", in any case.
std::string MatFileIn(const std::string& dir) {
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            std::string tail = n.size() > 4 ? n.substr(n.size() - 4) : "";
            for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (tail == ".mat") found = dir + "/" + n;
        }
        closedir(d);
    }
    return found;
}

TEST(DatexpMat, InputsAppendedToOneFileKeepDistinctNames) {
    NEED_OR_SKIP(dxtest::HaveScipy(), "python3-scipy");
    NEED_OR_SKIP(dxtest::HaveOctave(), "octave-cli");
    e2e::TempDir dir;
    std::string display = e2e::ReadFile(kExample);
    ASSERT_FALSE(display.empty());
    for (const char* n : {"A.46D", "B.46D", "C.46D"}) e2e::WriteFile(dir / n, display);
    e2e::RunResult asc = e2e::Run("datexp", {"A.46D", "A.ASC"}, dir.path());
    ASSERT_EQ(asc.code, 0) << asc.out;
    Matrix one = FromAscii("all", e2e::ReadFile(dir / "A.ASC"));
    ASSERT_EQ(one.Rows(), 101u);  // 100 lines: points 0 to 100

    e2e::RunResult r = e2e::Run("datexp", {"*.46D", "ALL.MAT", "/M"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<Matrix> want(3, one);
    want[1].name = "all_2";
    want[2].name = "all_3";
    EXPECT_EQ(dxtest::ScipyVerdict(dir / "ALL.MAT", want, dir.path()), "");
    EXPECT_EQ(dxtest::OctaveVerdict(dir / "ALL.MAT", want), "");

    // A second run appends under new names, clear of those in the file.
    r = e2e::Run("datexp", {"A.46D", "ALL.MAT", "/M", "/A"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(ReadMatNames((dir / "ALL.MAT").c_str()),
              (std::set<std::string>{"all", "all_2", "all_3", "all_4"}));
}

TEST(DatexpMat, MatrixIsNamedWithoutTheDirectory) {
    NEED_OR_SKIP(dxtest::HaveOctave(), "octave-cli");
    e2e::TempDir dir;
    ASSERT_EQ(std::system(("mkdir '" + (dir / "data") + "'").c_str()), 0);
    e2e::WriteFile(dir / "data/frtonmid.46d", e2e::ReadFile(kExample));
    e2e::RunResult r = e2e::Run("datexp", {"data/*.46D", "/M"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    std::string mat = MatFileIn(dir / "data");
    ASSERT_FALSE(mat.empty()) << r.out;
    std::string err;
    std::map<std::string, Matrix> got = dxtest::OctaveLoad(mat, &err);
    EXPECT_EQ(err, "");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.begin()->first, "frtonmid");
}

// The real SDF files as a user takes them to MATLAB, Octave, Python and modal analysis:
// TRCIMP makes the display, DATEXP exports it as text, MAT and UFF. The MAT file loads in
// scipy and Octave with the numbers of the text export; the universal file of the FFT
// spectrum holds the same points on the text export's frequencies; the swept sines, which
// have no function type, are refused and leave no file.
TEST(DatexpMat, RealSdfFilesLoadWithTheNumbersOfTheTextExport) {
    const std::string shared = std::string(DX_SHARED_DATA) + "/sdf/";
    NEED_OR_SKIP(e2e::Exists(shared + "HP35670A.DAT"), "the shared SDF files");
    NEED_OR_SKIP(dxtest::HaveScipy(), "python3-scipy");
    NEED_OR_SKIP(dxtest::HaveOctave(), "octave-cli");
    for (const std::string name : {"HP35670A", "FRTONMAX", "FRTONMID", "FRTONMIN"}) {
        SCOPED_TRACE(name);
        e2e::TempDir dir;
        e2e::WriteFile(dir / (name + ".DAT"), e2e::ReadFile(shared + name + ".DAT"));
        e2e::RunResult r = e2e::Run("trcimp", {name + ".DAT", name + ".46D"}, dir.path());
        ASSERT_EQ(r.code, 0) << r.out;
        r = e2e::Run("datexp", {name + ".46D"}, dir.path());
        ASSERT_EQ(r.code, 0) << r.out;
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        Matrix text = FromAscii(lower, e2e::ReadFile(dir / (name + ".ASC")));
        ASSERT_GT(text.Rows(), 100u);

        r = e2e::Run("datexp", {name + ".46D", "/M"}, dir.path());
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(dxtest::ScipyVerdict(dir / (name + ".MAT"), {text}, dir.path()), "");
        EXPECT_EQ(dxtest::OctaveVerdict(dir / (name + ".MAT"), {text}), "");

        r = e2e::Run("datexp", {name + ".46D", "/U", "/PResp,1,3,Ref,2,-3"}, dir.path());
        if (name != "HP35670A") {  // swept sine: no function type
            EXPECT_EQ(r.code, 2) << r.out;
            EXPECT_FALSE(e2e::Exists(dir / (name + ".UFF")));
            continue;
        }
        ASSERT_EQ(r.code, 0) << r.out;
        std::vector<std::string> lines;
        std::string uff = e2e::ReadFile(dir / (name + ".UFF"));
        for (size_t at = 0, end; (end = uff.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(uff.substr(at, end - at));
        dxtest::Dataset58 d = dxtest::ParseDataset(lines);
        ASSERT_EQ(size_t(d.count), text.Rows());
        EXPECT_EQ(d.xMin, text.re[0][0]);
        EXPECT_NEAR(d.xInc, text.re[0][1] - text.re[0][0], 1e-9);
        for (size_t i = 0; i < text.Rows(); ++i) {
            EXPECT_NEAR(d.values[2 * i], text.re[1][i], 1e-5 * std::fabs(text.re[1][i])) << i;
            EXPECT_NEAR(d.values[2 * i + 1], text.im[1][i], 1e-5 * std::fabs(text.im[1][i])) << i;
        }
    }
}

}  // namespace
