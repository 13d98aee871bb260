// DATEXP end to end on display files: the name forms and their output names, the switches
// and their messages, the kinds it refuses, the modal dialogue on standard input, the data
// replacement and its same-file rule, the debug flags and the help.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"
#include "unit/display_fixture.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

// Line n of a CR LF text file, empty when it has fewer lines.
std::string LineOf(const std::string& path, size_t n) {
    std::vector<std::string> lines = dxtest::CrLfLines(ReadFile(path));
    return n < lines.size() ? lines[n] : std::string();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class DatexpDisplay : public ::testing::Test {
protected:
    void SetUp() override { dxtest::FreshSettings(); }
    void TearDown() override { dxtest::FreshSettings(); }

    // A display file in the test directory, written by the project's own writer.
    std::string Display(const std::string& name, const dxtest::DisplaySpec& spec = {}) {
        dxtest::FreshSettings();
        return dxtest::WriteDisplayFile(dir / name, spec);
    }
    e2e::RunResult Datexp(const std::vector<std::string>& args, const std::string& input = "") {
        return e2e::Run("datexp", args, dir.path(), input, 30);
    }

    TempDir dir;
};

TEST_F(DatexpDisplay, OneNameWritesTheOutputOfTheChosenFormat) {
    Display("RUN1.46D");
    e2e::RunResult r = Datexp({"RUN1.46D"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "RUN1.ASC"));
    EXPECT_NE(r.out.find("\nDetermining File Type: Trace\nStarting file conversion"),
              std::string::npos)
        << r.out;

    // Node names are cut to their ten characters.
    r = Datexp({"run1.46d", "/U", "/PHEADHEADHEAD,1,3,BASE,2,-3"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(LineOf(dir / "RUN1.UFF", 7),
              "   12         0    0         0 HEADHEADHE         1   3 BASE               2  -3");

    // /U and /M together: the first one given wins, silently.
    r = Datexp({"RUN1.46D", "/U", "/M", "/PA,1,0,B,1,0"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(Exists(dir / "RUN1.MAT"));
    r = Datexp({"RUN1.46D", "/M", "/U"});
    EXPECT_TRUE(Exists(dir / "RUN1.MAT"));
    EXPECT_EQ(r.out.find("Warning"), std::string::npos);
}

// Names beyond ASCII pass through unchanged (UTF-8 in the programs, on Windows UTF-16 for
// the system): found by name and by pattern, and the output's extension in their case.
TEST_F(DatexpDisplay, NamesBeyondAsciiAreFoundAndKept) {
    Display("t\xc3\xabst.46d");  // "tëst.46d"
    e2e::RunResult r = Datexp({"t\xc3\xabst.46d"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "t\xc3\xabst.asc"));
    r = Datexp({"t*.46D", "/M"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "t\xc3\xabst.mat"));
}

TEST_F(DatexpDisplay, WildcardToOneFileAppendsEveryMatch) {
    Display("A.46D");
    Display("B.46D");
    e2e::RunResult r = Datexp({"*.46D", "ALL.TXT"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::string all = ReadFile(dir / "ALL.TXT");
    EXPECT_EQ(Count(all, "****DATA BEGINS****"), 2u);
    EXPECT_EQ(Count(all, "Measure Group: FFT\r\n"), 2u);
    // Run again: appended to what is there.
    r = Datexp({"*.46D", "ALL.TXT"});
    EXPECT_EQ(Count(ReadFile(dir / "ALL.TXT"), "****DATA BEGINS****"), 4u);
}

TEST_F(DatexpDisplay, WildcardToWildcardDerivesEachName) {
    Display("A.46D");
    Display("B.46D");
    e2e::RunResult r = Datexp({"*.46D", "*.XYZ", "/M"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "A.MAT"));
    EXPECT_TRUE(Exists(dir / "B.MAT"));
    EXPECT_FALSE(Exists(dir / "A.XYZ"));

    r = Datexp({"*.46D", "*.X", "/M"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\nOutput file error: Process aborted"), std::string::npos);
}

TEST_F(DatexpDisplay, BatchStopsAtTheFirstFailure) {
    Display("A.46D");
    std::string b = Display("B.46D");
    b[100] ^= 1;
    WriteFile(dir / "B.46D", b);
    Display("C.46D");
    e2e::RunResult r = Datexp({"*.46D"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Exists(dir / "A.ASC"));
    EXPECT_NE(r.out.find("\nInvalid file format: process aborted"), std::string::npos);
    EXPECT_FALSE(Exists(dir / "C.ASC"));

    r = Datexp({"*.XYZ"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\nError opening input file: Process aborted"), std::string::npos);
}

TEST_F(DatexpDisplay, SwitchMessages) {
    Display("RUN1.46D");
    struct Case {
        std::vector<std::string> args;
        std::string message;
        int code;
    };
    const Case cases[] = {
        {{"RUN1.46D", "/Wc5-10"}, "\n---Bad switch #Wc5-10", 1},
        {{"RUN1.46D", "/Wa5"}, "\n----Invalid waterfall range: 5", 1},
        {{"RUN1.46D", "/U", "/PA,2"}, "\n---Bad switch #P:RespNodeDirection", 1},
        {{"RUN1.46D", "/U", "/PA"}, "\n---Bad switch #P:RespNodeNumber", 1},
        {{"RUN1.46D", "/U", "/PA,1,-7"}, "\n---Bad switch #P:RespNodeDirection", 1},
        {{"RUN1.46D", "/U", "/PA,1,1,B"}, "\n---Bad switch #P:RefNodeNumber", 1},
        {{"RUN1.46D", "/U", "/PA,1,1,B,2,9"}, "\n---Bad switch #P:RefNodeDirection", 1},
        {{"RUN1.46D", "/Z"}, "\n---Bad switch #Z", 1},
        {{"RUN1.46D", "/Mx"}, "\nWarning:----- Bad switch #M, ignore trailing data", 0},
        {{"RUN1.46D", "/Ux", "/PA,1,0,B,1,0"},
         "\nWarning:----- Bad switch #U, ignore trailing data",
         0},
        {{"RUN1.46D", "/M", "/PA,1,0,B,1,0"}, "\nWarning:----- Ignored /P", 0},
        {{"RUN1.46D", "/$"},
         "\n   Debug options:\n Generate paolst.txt:   1\n Test PAO list chksum:  2",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        e2e::RunResult r = Datexp(c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

TEST_F(DatexpDisplay, SettingsFileAndUnknownKinds) {
    WriteFile(dir / "S.46S",
              std::string("DX462 Setting File\x1Av1\x03", 22) + std::string(200, '\0'));
    WriteFile(dir / "S.ASC", "an earlier export\r\n");
    e2e::RunResult r = Datexp({"S.46S", "S.ASC"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("\nCannot convert Setting file to ASCII\nProcess aborted"),
              std::string::npos)
        << r.out;
    // Refused before the output is opened: a file of that name keeps its content.
    EXPECT_EQ(ReadFile(dir / "S.ASC"), "an earlier export\r\n");

    WriteFile(dir / "X.46D", std::string(200, 'x'));
    r = Datexp({"X.46D", "X.ASC"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(
                  "\nDetermining File Type: \nError reading file: Invalid fileInvalid File Format"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(Exists(dir / "X.ASC"));
}

TEST_F(DatexpDisplay, ModalFileWithoutNamesConvertsEveryEntry) {
    Display("A.46D");
    Display("B.46D");
    WriteFile(dir / "modal.txt", "A.46D,RA,1,1,FA,2,2\nb.46d,RB,3,-1,FB,4,-2\n");
    e2e::RunResult r = Datexp({"/U", "/Fmodal.txt"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(LineOf(dir / "A.UFF", 7),
              "   12         0    0         0 RA                 1   1 FA                 2   2");
    EXPECT_EQ(LineOf(dir / "B.UFF", 7),
              "   12         0    0         0 RB                 3  -1 FB                 4  -2");
    EXPECT_EQ(r.out.find("Enter modal parameters"), std::string::npos);

    // A name given too: that file takes its entry, the other one follows.
    ::unlink((dir / "A.UFF").c_str());
    ::unlink((dir / "B.UFF").c_str());
    r = Datexp({"B.46D", "/U", "/Fmodal.txt"});
    EXPECT_TRUE(Exists(dir / "A.UFF"));
    EXPECT_TRUE(Exists(dir / "B.UFF"));

    // Two names: the other entry follows in the one output named, after B's dataset.
    r = Datexp({"B.46D", "OUT.UFF", "/U", "/Fmodal.txt"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::string> nodes;  // the record 6 lines of the datasets
    for (const std::string& l : dxtest::CrLfLines(ReadFile(dir / "OUT.UFF")))
        if (l.rfind("   12         0    0         0 ", 0) == 0) nodes.push_back(l.substr(31, 10));
    EXPECT_EQ(nodes, (std::vector<std::string>{"RB        ", "RA        "}));

    WriteFile(dir / "bad.txt", "A.46D\nB.46D,RB,3,7,FB,4,-2\n");
    r = Datexp({"/U", "/Fbad.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\nError reading  file: bad.txt , line number: 2 : Process aborted"),
              std::string::npos)
        << r.out;
    r = Datexp({"/U", "/Fnone.txt"});
    EXPECT_NE(r.out.find("\nError reading  file: none.txt , line number: 1 : Process aborted"),
              std::string::npos);
}

// A node number beyond 16 bits is held at the limit, the same from /P, a modal parameter
// file and the dialogue; a direction beyond 16 bits is out of range, not cut to 0.
TEST_F(DatexpDisplay, NodeNumbersBeyondSixteenBitsAreHeldAtTheLimitAlike) {
    Display("RUN1.46D");
    WriteFile(dir / "m.txt", "RUN1.46D,HEAD,99999999999,3,BASE,-70000,-3\n");
    struct Case {
        const char* how;
        std::vector<std::string> args;
        std::string typed;
    };
    const Case cases[] = {
        {"/P", {"RUN1.46D", "/U", "/PHEAD,99999999999,3,BASE,-70000,-3"}, ""},
        {"/F", {"/U", "/Fm.txt"}, ""},
        {"dialogue", {"RUN1.46D", "/U"}, "HEAD 99999999999 3 BASE -70000 -3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::remove((dir / "RUN1.UFF").c_str());
        e2e::RunResult r = Datexp(c.args, c.typed);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(LineOf(dir / "RUN1.UFF", 7),
                  "   12         0    0         0 HEAD           32767   3 BASE          -32768  -3");
    }
    WriteFile(dir / "m.txt", "RUN1.46D,HEAD,1,65536,BASE,2,0\n");
    e2e::RunResult r = Datexp({"/U", "/Fm.txt"});
    EXPECT_NE(r.out.find("\nError reading  file: m.txt , line number: 1 : Process aborted"),
              std::string::npos)
        << r.out;
}

TEST_F(DatexpDisplay, ModalDialogueAsksAgainAndEndsWithTheInput) {
    Display("RUN1.46D");
    // A word for a number and an out-of-range direction are asked again.
    e2e::RunResult r = Datexp({"RUN1.46D", "/U"}, "HEAD 1\nx\n9\n3\nBASE\n2\n-3\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\nEnter modal parameters for file  RUN1.46D\nDirection: -6=-Zrot,-Yrot,"
                         "-Xrot,-Ztran,-Ytran,-Xtran==-1\n            0=Scalar,Xtran,Ytran,"
                         "Ztran,Xrot,Yrot,Zrot=6\nCtrl+C to abort\n\nRespNodeName (max 10 char): "
                         "\nRespNodeNumber: \nRespNodeDirection (range -6:+6): "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Count(r.out, "RespNodeDirection (range -6:+6): "), 3u);
    EXPECT_EQ(Count(r.out, "RefNodeNnumber: "), 1u);
    EXPECT_EQ(LineOf(dir / "RUN1.UFF", 7),
              "   12         0    0         0 HEAD               1   3 BASE               2  -3");

    // The answers serve one dataset: the second vector of a file asks again.
    std::string one = e2e::ReadFile(dir / "RUN1.46D");
    WriteFile(dir / "TWO.46D", dxtest::TwoVectors(one, 2.0f));
    r = Datexp({"TWO.46D", "/U"}, "A 1 1 B 2 2\nC 3 3 D 4 4\n");
    EXPECT_EQ(Count(r.out, "\nEnter modal parameters for file  TWO.46D"), 2u);
    std::vector<std::string> nodes;  // the record 6 lines of both datasets
    for (const std::string& l : dxtest::CrLfLines(ReadFile(dir / "TWO.UFF")))
        if (l.rfind("   12         0    0         0 ", 0) == 0) nodes.push_back(l.substr(31));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0], "A                  1   1 B                  2   2");
    EXPECT_EQ(nodes[1], "C                  3   3 D                  4   4");

    // No one answers: the conversion ends instead of asking for ever.
    r = Datexp({"RUN1.46D", "/U"}, "");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("\nNo answer on standard input: modal parameters missing\nError "
                         "writing UFF file: process aborted"),
              std::string::npos)
        << r.out;
}

TEST_F(DatexpDisplay, ReplacementAndTheSameFileRule) {
    std::string in = Display("IN.46D");
    WriteFile(dir / "DATA.TXT", "2\n5 6\n7 8\n");
    e2e::RunResult r = Datexp({"IN.46D", "OUT.46D", "/QDATA.TXT"});
    EXPECT_EQ(r.code, 0) << r.out;
    std::string out = ReadFile(dir / "OUT.46D");
    ASSERT_EQ(out.size(), in.size());
    dxtest::Layout l = dxtest::LayoutOf(in);
    EXPECT_EQ(GetLEFloat(reinterpret_cast<const uint8_t*>(out.data()) + l.data + 12), 8.0f);

    // Neither the display nor the ASCII file may be the output.
    for (const char* target : {"IN.46D", "data.txt"}) {
        SCOPED_TRACE(target);
        std::string before =
            ReadFile(dir / (std::string(target) == "IN.46D" ? "IN.46D" : "DATA.TXT"));
        r = Datexp({"IN.46D", target, "/QDATA.TXT"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.out.find(": Process aborted"), std::string::npos) << r.out;
        EXPECT_EQ(ReadFile(dir / (std::string(target) == "IN.46D" ? "IN.46D" : "DATA.TXT")),
                  before);
    }
}

TEST_F(DatexpDisplay, DebugFlagsRunSelfTestThenListing) {
    Display("RUN1.46D");
    e2e::RunResult r = Datexp({"/B3", "RUN1.46D"});
    EXPECT_EQ(r.code, 0);
    size_t test = r.out.find("\nRunning checksum test");
    size_t listing = r.out.find("\nCreating PAOLST.TXT");
    size_t convert = r.out.find("\nDetermining File Type: ");
    ASSERT_NE(test, std::string::npos) << r.out;
    ASSERT_NE(listing, std::string::npos);
    EXPECT_LT(test, listing);
    EXPECT_LT(listing, convert);
    EXPECT_TRUE(Exists(dir / "paolst.txt"));
    EXPECT_EQ(r.out.substr(r.out.size() - 17), "\nProgram Finished");

    r = Datexp({"RUN1.46D"});
    EXPECT_EQ(r.out.find("Program Finished"), std::string::npos);
}

TEST_F(DatexpDisplay, HelpWhenNoFileIsNamed) {
    e2e::RunResult r = Datexp({});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("   Revision 2.10\nThis program translates a binary DX462 data files to "
                         "ASCII, MAT or UFF\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nUsage: DATEXP inFile [outFile] [options]\n\n /D  Data Only (skip "
                         "header)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("\n /P overwrite Modal Parameters (e.g./PRespName,2,5,RefName,444,0)\n"
                         "\t\t/P ignored if /F exists\n"),
              std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 10), "\n /?  help");
    // A modal file alone does not do without names unless the output is UFF.
    EXPECT_EQ(Datexp({"/Fmodal.txt"}).out, r.out);
    EXPECT_EQ(Datexp({"/?"}).out, r.out);
}

}  // namespace
