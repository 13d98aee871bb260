// What a run must not write over, end to end: the second name of a pattern the shell
// expanded, an output an earlier input of the same batch wrote, the modal parameter file;
// paths that the '/' rule would read as switches, outputs named with wildcards, switch
// numbers beyond 16 bits; and the exit status each of them gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "params/action.h"
#include "unit/display_fixture.h"
#include "unit/waterfall_fixture.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;

// The start of an SDF file: the format mark and the file header record's type.
const std::string kSdfStart("B\0\0\x0A", 4);

class Protect : public ::testing::Test {
protected:
    void SetUp() override { dxtest::FreshSettings(); }
    void TearDown() override { dxtest::FreshSettings(); }

    std::string Display(const std::string& name) {
        dxtest::FreshSettings();
        return dxtest::WriteDisplayFile(dir / name, {});
    }
    // A capture/arb file made by arbgen from a short column of numbers.
    std::string Capture(const std::string& name) {
        WriteFile(dir / "column.tmp", "0.5\n-0.5\n0.25\n");
        RunResult r = e2e::Run("arbgen", {"column.tmp", name}, dir.path());
        EXPECT_EQ(r.code, 0) << r.out;
        std::remove((dir / "column.tmp").c_str());
        return ReadFile(dir / name);
    }
    RunResult Run(const std::string& program, const std::vector<std::string>& args) {
        return e2e::Run(program, args, dir.path(), "", 30);
    }

    TempDir dir;
};

TEST_F(Protect, SecondNameOfAnExpandedPatternIsKept) {
    // "prog *.EXT" with two matches reaches the program as an input and an output name.
    std::string display = Display("B.46D");
    Display("A.46D");
    std::string capture = Capture("B.46C");
    Capture("A.46C");
    const std::string sdf = kSdfStart + std::string(200, '\x01');
    WriteFile(dir / "B.DAT", sdf);
    const std::string text = "0.1\n0.2\n";
    WriteFile(dir / "A.TXT", "0.3\n0.4\n");
    WriteFile(dir / "B.TXT", text);

    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string output, before, holds;
    };
    const Case cases[] = {
        {"datexp", {"A.46D", "B.46D"}, "B.46D", display, "a DX462 display file"},
        {"datexp", {"A.46C", "B.46C"}, "B.46C", capture, "a DX462 capture/arb file"},
        {"datexp", {"A.46D", "B.DAT", "/M"}, "B.DAT", sdf, "an SDF file"},
        {"datexp", {"A.46D", "B.TXT", "/QA.TXT"}, "B.TXT", text, "data of another kind"},
        {"arbgen", {"A.TXT", "B.TXT"}, "B.TXT", text, "data of another kind"},
        {"arbgen", {"A.TXT", "B.46D"}, "B.46D", display, "a DX462 display file"},
        {"dskjoin", {"A.46C", "B.46D"}, "B.46D", display, "a DX462 display file"},
        {"dskjoin", {"A.46C", "B.TXT"}, "B.TXT", text, "data of another kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[0] + " " + c.args[1]);
        RunResult r = Run(c.program, c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.out.find("Output file " + c.output + " holds " + c.holds + ", not "),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("an unquoted pattern may have been expanded by the shell"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(ReadFile(dir / c.output), c.before);
    }

    // What the run itself writes may be replaced: an earlier export, display, capture.
    const std::vector<std::vector<std::string>> allowed = {
        {"datexp", "A.46D", "A.ASC"}, {"datexp", "A.46D", "A.ASC"},
        {"datexp", "A.46D", "B.46D", "/QA.TXT"}, {"arbgen", "A.TXT", "B.46C"},
        {"dskjoin", "A.46C", "EMPTY.46C"},
    };
    WriteFile(dir / "EMPTY.46C", "");
    WriteFile(dir / "A.TXT", "1\n0.5 0.5\n");
    for (const auto& args : allowed) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        RunResult r = Run(args[0], {args.begin() + 1, args.end()});
        EXPECT_EQ(r.out.find("holds"), std::string::npos) << r.out;
        EXPECT_NE(ReadFile(dir / args[2]).size(), 0u);
    }
}

TEST_F(Protect, BatchDoesNotWriteOverAnOutputOfAnEarlierInput) {
    // RUN1.46C and RUN1.46D both lead to RUN1.ASC: the first export stays, the second
    // input is refused, and the batch stops there.
    Capture("RUN1.46C");
    Display("RUN1.46D");
    Display("RUN2.46D");
    RunResult r = Run("datexp", {"*.46?"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Output file RUN1.ASC was written earlier in this run: RUN1.46D not "
                         "converted: Process aborted"),
              std::string::npos)
        << r.out;
    EXPECT_NE(ReadFile(dir / "RUN1.ASC").find("Length:    4 kPts"), std::string::npos);
    EXPECT_FALSE(Exists(dir / "RUN2.ASC"));

    // Appending every match to one output is what that form asks for.
    r = Run("datexp", {"RUN1.46?", "ALL.ASC"});
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST_F(Protect, ModalParameterFileIsNoOutput) {
    Display("RUN1.46D");
    const std::string modal = "RUN1.46D,HEAD,1,3,BASE,2,-3\n";
    WriteFile(dir / "MODAL.TXT", modal);
    RunResult r = Run("datexp", {"RUN1.46D", "modal.txt", "/U", "/FMODAL.TXT"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("Output file is the input file MODAL.TXT"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "MODAL.TXT"), modal);
}

TEST_F(Protect, NamesTheProgramCannotTakeAreRefused) {
    Display("RUN1.46D");
    WriteFile(dir / "in.txt", "0.5\n");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string message;
    };
    // A path whose first directory does not exist is no switch /d, /x or /n; an output
    // name with a wildcard where no pattern is allowed names no file.
    const Case cases[] = {
        {"datexp", {"RUN1.46D", "/nonexistent-dir/out.asc"},
         "---Bad switch #nonexistent-dir/out.asc (no directory /nonexistent-dir for a file "
         "name)"},
        {"arbgen", {"in.txt", "/xyz-missing/x"}, "---Bad switch #xyz-missing/x"},
        {"trcimp", {"/data-missing/A.DAT", "A.46D"}, "---Bad switch #data-missing/A.DAT"},
        {"datexp", {"RUN1.46D", "*.MAT"},
         "Output file name *.MAT holds a wildcard where no pattern is allowed"},
        {"arbgen", {"in.txt", "out?.46C"}, "Output file name out?.46C holds a wildcard"},
        {"dskjoin", {"RUN1.46C", "*.46C"}, "Output file name *.46C holds a wildcard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[1]);
        RunResult r = Run(c.program, c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    EXPECT_FALSE(Exists(dir / "RUN1.ASC"));
    EXPECT_FALSE(Exists(dir / "*.MAT"));

    // The switches that take a path still do.
    mkdir((dir / "sub").c_str(), 0755);
    WriteFile(dir / "sub/DATA.TXT", "1\n5 6\n");
    RunResult r = Run("datexp", {"RUN1.46D", "OUT.46D", "/Q" + dir.path() + "/sub/DATA.TXT"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "OUT.46D"));
}

TEST_F(Protect, WaterfallRangeBeyondSixteenBitsTakesEveryTrace) {
    if (ListsBuilt()) DestroyLists();
    BuildLists();
    SortLists(paoGrowth);
    wftest::WfFile f;
    for (int d = 0; d < 2; ++d) {
        f.side[d].traces = 3;
        f.side[d].pointsPerTrace = 512;
    }
    WriteFile(dir / "WF.46W", wftest::BuildWaterfall(f));
    DestroyLists();
    RunResult all = Run("datexp", {"WF.46W", "ALL.ASC", "/Wa0-2", "/Wb0-2"});
    ASSERT_EQ(all.code, 0) << all.out;
    RunResult wide = Run("datexp", {"WF.46W", "WIDE.ASC", "/Wa0-65536", "/Wb0-99999999999"});
    EXPECT_EQ(wide.code, 0) << wide.out;
    EXPECT_NE(ReadFile(dir / "ALL.ASC").find("Trace #2"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "WIDE.ASC"), ReadFile(dir / "ALL.ASC"));
}

TEST_F(Protect, ExitStatusTellsWhetherEveryConversionCompleted) {
    Display("A.46D");
    std::string bad = Display("B.46D");
    bad[100] ^= 1;
    WriteFile(dir / "B.46D", bad);
    WriteFile(dir / "CUT.46C", Capture("FULL.46C").substr(0, 2000));  // blocks missing
    struct Case {
        std::string program;
        std::vector<std::string> args;
        int code;
    };
    const Case cases[] = {
        {"datexp", {"A.46D"}, 0},
        {"datexp", {"B.46D"}, 2},            // damaged
        {"datexp", {"*.46D"}, 2},            // A converted, B not
        {"datexp", {"CUT.46C", "CUT.ASC"}, 2},  // the complete blocks kept, but cut short
        {"datexp", {"MISSING.46D"}, 1},      // no match
        {"datexp", {"/?"}, 1},
        {"dskjoin", {"A.46D", "OUT.46C"}, 2},  // a kind it cannot split
        {"dskjoin", {"MISSING.46C", "OUT.46C"}, 2},
        {"arbgen", {"MISSING.TXT", "OUT.46C"}, 2},
        {"arbgen", {"/B7", "A.46D", "OUT.46C"}, 1},  // a rejected switch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args[0]);
        EXPECT_EQ(Run(c.program, c.args).code, c.code);
    }
}

}  // namespace
