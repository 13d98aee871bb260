// The four programs used together as the lab uses them: a column of numbers through
// ARBGEN, split onto floppies by DSKJOIN, read back by DATEXP from the floppies and from
// the merged file; batches and their output names; runs with no console input at all.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "e2e/floppy.h"
#include "e2e/harness.h"
#include "needs.h"

namespace {

using e2e::Dialogue;
using e2e::Disk;
using e2e::Floppy;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

const char kReadPrompt2[] = "\nPlease insert disk\nnumber 2\nContinue? (y/n) ";
const char kNoAnswer[] = "\nNo answer on standard input: taken as n";

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// The sample line DATEXP writes for the value x that ARBGEN read: x scaled to the stored
// integer (rounded away from zero), then back to a float by 2^-30 and 1.25.
std::string SampleLine(double x) {
    double v = x * 858993458.4;
    double s = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    float f = float(s * std::ldexp(1.0, -30) * 1.25);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%15.7f\r\n", double(f));
    return buf;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end + 2 - at));
    return lines;
}

TEST(Workflow, NumbersThroughFloppiesBackToText) {
    TempDir dir;
    Floppy floppy(dir / "floppy");
    FLOPPY_OR_SKIP(floppy);

    // 400k numbers, more than one floppy holds; the edges of the range first.
    std::vector<std::string> numbers = {"1.25", "-1.25", "1", "-0.5", "+.25", "-0", "2.5e-1"};
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> dist(-1.2, 1.2);
    char buf[32];
    while (numbers.size() < 400000) {
        std::snprintf(buf, sizeof buf, "%.6f", dist(gen));
        numbers.push_back(buf);
    }
    std::string text;
    for (const std::string& n : numbers) text += n + "\n";
    WriteFile(dir / "in.txt", text);
    e2e::RunResult r = e2e::Run("arbgen", {"in.txt", "BIG.46C", "/L392"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string single = ReadFile(dir / "BIG.46C");

    // Without console input the split is declined with the reason, and nothing is written.
    r = e2e::Run("dskjoin", {"BIG.46C", Floppy::Arg("FLOPPY/BIG.46C")}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(std::string("Continue? (y/n) ") + kNoAnswer), std::string::npos)
        << r.out;
    EXPECT_TRUE(floppy.Files().empty());

    std::vector<Disk> disks;
    {
        Dialogue d("dskjoin", {"BIG.46C", Floppy::Arg("FLOPPY/BIG.46C")}, dir.path());
        ASSERT_TRUE(d.WaitFor("additional 1.44M floppys\nContinue? (y/n) ")) << d.output();
        d.Send("y\n");
        ASSERT_TRUE(d.WaitFor("\nPlease insert another disk\n(number 2 )\nContinue? (y/n) "))
            << d.output();
        disks.push_back(floppy.Eject());
        d.Send("y\n");
        EXPECT_EQ(d.Finish(), 0) << d.output();
        disks.push_back(floppy.Eject());
    }
    ASSERT_EQ(disks[0].count("BIG.46C"), 1u);
    ASSERT_EQ(disks[1].count("BIG.46C"), 1u);

    // Straight from the floppies: disk 1 again where disk 2 belongs is refused.
    ASSERT_TRUE(floppy.Insert(disks[0]));
    {
        Dialogue d("datexp", {Floppy::Arg("FLOPPY/BIG.46C"), "MULTI.ASC"}, dir.path());
        ASSERT_TRUE(d.WaitFor(kReadPrompt2)) << d.output();
        d.Send("y\n");
        ASSERT_TRUE(d.WaitFor(std::string("Incorrect disk") + kReadPrompt2))
            << d.output();
        ASSERT_TRUE(floppy.Insert(disks[1]));
        d.Send("y\n");
        EXPECT_EQ(d.Finish(), 0) << d.output();
    }

    // Merged back into one file, which is the original byte for byte.
    ASSERT_TRUE(floppy.Insert(disks[0]));
    {
        Dialogue d("dskjoin", {Floppy::Arg("FLOPPY/BIG.46C"), "MERGED.46C"}, dir.path());
        ASSERT_TRUE(d.WaitFor(kReadPrompt2)) << d.output();
        ASSERT_TRUE(floppy.Insert(disks[1]));
        d.Send("y\n");
        EXPECT_EQ(d.Finish(), 0) << d.output();
    }
    EXPECT_TRUE(ReadFile(dir / "MERGED.46C") == single) << "the merged file differs";

    r = e2e::Run("datexp", {"MERGED.46C", "ONE.ASC"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string one = ReadFile(dir / "ONE.ASC");
    EXPECT_TRUE(ReadFile(dir / "MULTI.ASC") == one) << "the floppies' text differs";

    // Seven header lines, then every number as stored and scaled back, then the padding.
    std::vector<std::string> lines = Lines(one);
    ASSERT_EQ(lines.size(), 7u + 392u * 1024u);
    EXPECT_EQ(lines[2], "Length:    392 kPts\r\n");
    size_t wrong = 0;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (lines[7 + i] != SampleLine(std::strtod(numbers[i].c_str(), nullptr)) && ++wrong < 4)
            ADD_FAILURE() << "sample " << i << " (" << numbers[i] << "): " << lines[7 + i];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(lines[7], "      1.2500000\r\n");
    EXPECT_EQ(lines[8], "     -1.2500000\r\n");
    for (size_t i = 7 + numbers.size(); i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "      0.0000000\r\n") << i;

    // Without console input a disk question of either program ends with the reason.
    ASSERT_TRUE(floppy.Insert(disks[0]));
    r = e2e::Run("datexp", {Floppy::Arg("FLOPPY/BIG.46C"), "EOF.ASC"}, dir.path(), "", 20);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(std::string(kReadPrompt2) + kNoAnswer +
                         "\nProblem reading data: process aborted"),
              std::string::npos)
        << r.out;
    r = e2e::Run("dskjoin", {Floppy::Arg("FLOPPY/BIG.46C"), "EOF.46C"}, dir.path(), "", 20);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(std::string(kReadPrompt2) + kNoAnswer), std::string::npos)
        << r.out;
}

TEST(Workflow, BatchOutputsFollowTheCaseOfTheNameFound) {
    // The lab's files often carry lower-case names on Linux; the search finds them in any
    // case, and an output's extension is lower case when the name found has no capital.
    TempDir dir;
    const std::string display = ReadFile(std::string(DX_SOURCE_DIR) + "/examples/RUN1.46D");
    ASSERT_FALSE(display.empty());
    WriteFile(dir / "run1.46d", display);
    WriteFile(dir / "Run2.46D", display);

    e2e::RunResult r = e2e::Run("datexp", {"run1.46d"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    r = e2e::Run("datexp", {"*.46d", "*.xyz", "/M"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Names(dir.path()),
              (std::set<std::string>{"run1.46d", "Run2.46D", "run1.asc", "run1.mat", "Run2.MAT"}));
    // The matrix is named after the output, whatever the case of the input.
    const std::string mat = ReadFile(dir / "Run2.MAT");
    ASSERT_GT(mat.size(), 25u);
    EXPECT_EQ(mat.substr(20, 5), std::string("run2\0", 5));

    // TRCIMP's batch writes its display file beside the match, the directory as typed.
    const std::string sdf = ReadFile(std::string(DX_SHARED_DATA) + "/sdf/FRTONMID.DAT");
    NEED_OR_SKIP(!sdf.empty(), "the shared SDF files");
    ::mkdir((dir / "data").c_str(), 0755);
    WriteFile(dir / "data/frtonmid.dat", sdf);
    r = e2e::Run("trcimp", {"Data/*.DAT"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\nCreating DX462 File: Data/frtonmid.46d"), std::string::npos) << r.out;
    EXPECT_EQ(Names(dir / "data"), (std::set<std::string>{"frtonmid.dat", "frtonmid.46d"}));
}

}  // namespace
