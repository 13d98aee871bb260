// The argument frame: token dispatch, the common switches, ChangeExt, the batch and the
// failure reporter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "frame/console.h"
#include "unit/console_capture.h"
#include "frame/frame.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using e2e::TempDir;
using e2e::WriteFile;

// A program for the frame: records help calls and conversions.
int helpCalls = 0;
std::vector<std::pair<std::string, std::string>> conversions;
int failAt = -1;  // the conversion (0-based) that fails

void TestHelp() {
    ++helpCalls;
    Msg("HELP");
}
int16_t TestSwitch(const char* token) {
    if (token[1] == 'U') return 0;  // a letter of the program's own
    return CommonSwitch(token, true);
}
int16_t TestConvert(const char* in, const char* out) {
    conversions.emplace_back(in, out);
    return int(conversions.size()) - 1 == failAt ? 1 : 0;
}

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        tool.doSwitch = TestSwitch;
        tool.convertFile = TestConvert;
        tool.help = TestHelp;
        SetTool(&tool);
        names = FileNames{};
        count = 0;
        helpCalls = 0;
        conversions.clear();
        failAt = -1;
        debugFlags = 0;
    }
    void TearDown() override { SetTool(nullptr); }
    int16_t Arg(const char* token) { return HandleArg(token, &names, &count, 2); }

    Tool tool;
    FileNames names{};
    int16_t count = 0;
};

TEST_F(FrameTest, TokensAreSwitchesOrNames) {
    struct Case {
        const char* token;
        int16_t result;
        int names;  // names stored after it
    };
    const Case cases[] = {
        {"/U", 0, 0},           {"-U", 0, 0},
        {"//", 2, 0},           {"-/", 2, 0},
        {"/Q/tmp/data.txt", 1, 0},  // unknown letter: a switch, rejected
#ifndef _WIN32
        {"/tmp/run1.46d", 0, 1},    // /tmp exists: a file name
#else
        {"/windows", 1, 0},         // as on DOS, a leading '/' is always a switch
        {"c:\\tmp\\run1.46d", 0, 1},
#endif
        {"run2.46d", 0, 2},
        {"run3.46d", 1, 2},         // a third name
    };
    std::string out = Output([&] {
        for (const Case& c : cases) EXPECT_EQ(Arg(c.token), c.result) << c.token;
    });
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(names.name[1], "run2.46d");
#ifndef _WIN32
    EXPECT_STREQ(names.name[0], "/tmp/run1.46d");
    EXPECT_EQ(out,
              "\n---Bad switch #Q/tmp/data.txt (no directory /Q for a file name)"
              "\n---more than 2 file names run3.46d");
#else
    EXPECT_STREQ(names.name[0], "c:\\tmp\\run1.46d");
    EXPECT_EQ(out,
              "\n---Bad switch #Q/tmp/data.txt (no directory /Q for a file name)"
              "\n---Bad switch #windows\n---more than 2 file names run3.46d");
#endif
}

TEST_F(FrameTest, NamesKeepTheirCaseAndLongNamesAreRefused) {
    EXPECT_EQ(Arg("MixedCase.txt"), 0);
    EXPECT_STREQ(names.name[0], "MixedCase.txt");
    // A path up to the system's 4095 bytes is taken whole; a longer one is refused, not cut.
    std::string longest = "d/" + std::string(4093, 'a'), tooLong = longest + "b";
    std::string out = Output([&] {
        EXPECT_EQ(Arg(tooLong.c_str()), 1);
        EXPECT_EQ(Arg(longest.c_str()), 0);
    });
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(names.name[1] == longest);
    EXPECT_TRUE(out == "\n---file name too long (at most 4095 characters) " + tooLong) << out.size();
}

// The ini file is read line by line, each line whole: a "//" comment hides the rest of its
// line however long, and the DOS end-of-file byte ends the file.
TEST_F(FrameTest, IniFileLinesAreReadWholeAndEndAtTheDosEndOfFile) {
    TempDir dir;
    const std::string pad(120, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::string out;  // console after the "Parsing" line
    };
    const Case cases[] = {
        {"A // " + pad + " B C\r\nD\n", {"A", "D"}, ""},
        {"// " + std::string(97, ' ') + "/Z E\n", {}, ""},
        {"A " + std::string(150, ' ') + "B\n", {"A", "B"}, ""},
        {"A\r\nB\r\n\x1a", {"A", "B"}, ""},
        {"A B\x1a" "C\r\n", {"A", "B"}, ""},
        {"A\x1a\nB\n", {"A"}, ""},
        {"A /Z " + pad + "\nB", {"A", "B"}, "\n---Bad switch #Z"},
    };
    const std::string ini = dir / "t.ini";
    std::string lower = ini;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (const Case& c : cases) {
        WriteFile(ini, c.text);
        names = FileNames{};
        count = 0;
        std::string out = Output([&] { ParseIniFile(ini, &names, &count, 3); });
        std::vector<std::string> got;
        for (int i = 0; i < count; ++i) got.emplace_back(names.name[i]);
        EXPECT_EQ(got, c.names) << c.text;
        EXPECT_EQ(out, "\nParsing " + lower + c.out) << c.text;
    }
}

TEST_F(FrameTest, CommonSwitches) {
    std::string out = Output([&] {
        EXPECT_EQ(CommonSwitch("/?", false), 1);
        EXPECT_EQ(CommonSwitch("-?", false), 1);
        EXPECT_EQ(CommonSwitch("/$", true), 1);
        EXPECT_EQ(CommonSwitch("/B 12x", true), 0);
    });
    EXPECT_EQ(helpCalls, 2);
    EXPECT_EQ(debugFlags, 12);
    EXPECT_EQ(out,
              "\nHELP\nHELP\n   Debug options:\n Generate paolst.txt:   1"
              "\n Test PAO list chksum:  2");
    // Without the debug switches '$' and 'B' are bad switches like any unknown letter.
    out = Output([&] {
        EXPECT_EQ(CommonSwitch("/B2", false), 1);
        EXPECT_EQ(CommonSwitch("-$", false), 1);
    });
    EXPECT_EQ(out, "\n---Bad switch #B2\n---Bad switch #$");
    for (auto c : {std::make_pair("-3", -3), {"  +7", 7}, {"x", 0}, {"", 0}, {"42abc", 42},
                   {"99999999999", 2147483647}})
        EXPECT_EQ(SwitchValue(c.first), c.second) << c.first;
}

// Numbers are read in 64 bits and held at the limits of their field, never wrapped, so a
// 32-bit long cannot change what a count or an answer means.
TEST(ClampedDecimal, HoldsNumbersAtTheLimitsOfTheirField) {
    struct Case {
        const char* text;
        int32_t as32;
        int16_t as16;
    };
    const Case cases[] = {
        {"40000", 40000, 32767},
        {"-40000", -40000, -32768},
        {"65536", 65536, 32767},               // not 0, as a 16-bit cut would give
        {"4294967297", 2147483647, 32767},     // not 1, as a 32-bit cut would give
        {"-99999999999999999999999", -2147483647 - 1, -32768},  // beyond 64 bits
        {" -6x", -6, -6},
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitchValue(c.text), c.as32) << c.text;
        EXPECT_EQ(SwitchValue16(c.text), c.as16) << c.text;
    }
    int64_t v = -1;
    const char* end = nullptr;
    const char* text = "12345678901 rest";
    EXPECT_TRUE(ClampedDecimal(text, INT64_MIN, INT64_MAX, &v, &end));
    EXPECT_EQ(v, 12345678901);
    EXPECT_STREQ(end, " rest");
    EXPECT_FALSE(ClampedDecimal("+", -10, 10, &v));
    EXPECT_EQ(v, 0);
}

TEST_F(FrameTest, ParseArgsOrsTheCommandLineResults) {
    char prog[] = "prog", a[] = "in.46d", b[] = "/x", c[] = "out.asc", q[] = "/?";
    {
        char* argv[] = {prog, a, b, c};
        std::string out = Output([&] { EXPECT_EQ(ParseArgs(4, argv, &names, 2), -1); });
        // Every token is handled even after a rejection.
        EXPECT_EQ(names.count, 2);
        EXPECT_EQ(out, "\n---Bad switch #x");
    }
    names = FileNames{};
    {
        char* argv[] = {prog, a, c};
        EXPECT_EQ(ParseArgs(3, argv, &names, 2), 2);
        EXPECT_STREQ(names.name[1], "out.asc");
    }
    names = FileNames{};
    {
        char* argv[] = {prog, q};
        Output([&] { EXPECT_EQ(ParseArgs(2, argv, &names, 2), -1); });
        EXPECT_EQ(helpCalls, 1);
    }
}

// After "--" every token is a name; the end of the switches lasts for that command line
// only, and --help and --version end the program with exit code 0 (after "--" they are
// names too).
TEST_F(FrameTest, DoubleDashEndsTheSwitchesOfOneCommandLine) {
    char prog[] = "prog", u[] = "/U", dd[] = "--", dash[] = "-x", help[] = "--help",
         version[] = "--version";
    char* argv[] = {prog, u, dd, u, dash};
    std::string out = Output([&] { EXPECT_EQ(ParseArgs(5, argv, &names, 2), 2); });
    EXPECT_EQ(out, "");
    EXPECT_STREQ(names.name[0], "/U");
    EXPECT_STREQ(names.name[1], "-x");
    EXPECT_EQ(Arg("/U"), 0);  // a switch again
    EXPECT_EQ(count, 0);

    names = FileNames{};
    char* late[] = {prog, dd, help, version};
    EXPECT_EQ(ParseArgs(4, late, &names, 2), 2);
    EXPECT_STREQ(names.name[0], "--help");
    EXPECT_EQ(helpCalls, 0);

    char* asked[] = {prog, u, help};
    EXPECT_EXIT(ParseArgs(3, asked, &names, 2), testing::ExitedWithCode(0), "");
    char* which[] = {prog, dash, version};
    EXPECT_EXIT(ParseArgs(3, which, &names, 2), testing::ExitedWithCode(0), "");
}

TEST(ChangeExt, ReplacesOrAppendsTheExtensionOfTheLastComponent) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"A:\\DATA\\RUN1", "A:\\DATA\\RUN1.46D"},
        {"A:\\DATA\\RUN1.SDF", "A:\\DATA\\RUN1.46D"},
        {"RUN1.SDF.BAK", "RUN1.46D"},
        {"../data.v2/RUN1.SDF", "../data.v2/RUN1.46D"},
        {"./RUN1", "./RUN1.46D"},
        {"dir/.RUN1.SDF", "dir/.RUN1.46D"},  // the dot of a hidden name is no extension
        {".profile", ".profile.46D"},
    };
    for (const Case& c : cases) {
        char buf[kNameSlotSize] = {};
        std::snprintf(buf, sizeof buf, "%s", c.in);
        ChangeExt(buf, "46D");
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST_F(FrameTest, BatchRunsOverTheMatchesAndStopsAtTheFirstFailure) {
    TempDir dir;
    for (const char* n : {"B.SDF", "A.SDF", "C.SDF", "D.TXT"}) WriteFile(dir / n, "x");
    std::string pattern = dir.path() + "/*.sdf";
    std::snprintf(names.name[0], kNameSlotSize, "%s", pattern.c_str());
    failAt = 1;
    EXPECT_EQ(RunBatch(&names, "46D"), 0);
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].first, dir / "A.SDF");
    EXPECT_EQ(conversions[0].second, dir / "A.46D");
    EXPECT_EQ(conversions[1].first, dir / "B.SDF");

    // The list is taken once: outputs the batch writes are never inputs.
    conversions.clear();
    failAt = -1;
    std::snprintf(names.name[0], kNameSlotSize, "%s/*.*", dir.path().c_str());
    tool.convertFile = [](const char* in, const char* out) -> int16_t {
        conversions.emplace_back(in, out);
        WriteFile(out, "y");
        return 0;
    };
    EXPECT_EQ(RunBatch(&names, "46D"), 0);
    EXPECT_EQ(conversions.size(), 4u);

    std::snprintf(names.name[0], kNameSlotSize, "%s/*.XYZ", dir.path().c_str());
    std::string out = Output([&] { EXPECT_EQ(RunBatch(&names, "46D"), 1); });
    EXPECT_EQ(out, "\nError opening input file: Process aborted");
}

TEST_F(FrameTest, BatchTakesEachNameAsFoundAndItsCaseForTheExtension) {
    // The output extension is lower case when the name found has no upper-case letter.
    TempDir dir;
    for (const char* n : {"run1.sdf", "RUN2.SDF", "Run3.sdf", ".hidden.sdf", "noext"})
        WriteFile(dir / n, "x");
    const std::string p = dir.path() + "/";
    struct Case {
        std::string pattern;
        std::vector<std::pair<std::string, std::string>> conversions;
    };
    const Case cases[] = {
        {p + "*.SDF",
         {{p + "RUN2.SDF", p + "RUN2.46D"},
          {p + "Run3.sdf", p + "Run3.46D"},
          {p + "run1.sdf", p + "run1.46d"}}},
        // A plain name is its own match, spelled as on disk, even a hidden one.
        {p + "RUN1.sdf", {{p + "run1.sdf", p + "run1.46d"}}},
        {p + ".hidden.sdf", {{p + ".hidden.sdf", p + ".hidden.46d"}}},
        {p + "NOEXT", {{p + "noext", p + "noext.46d"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        conversions.clear();
        std::snprintf(names.name[0], kNameSlotSize, "%s", c.pattern.c_str());
        EXPECT_EQ(RunBatch(&names, "46D"), 0);
        EXPECT_EQ(conversions, c.conversions);
    }
    // A plain name that is no file, or a directory, has no match.
    e2e::MakeDir(dir / "sub.sdf");
    for (const char* name : {"missing.sdf", "sub.sdf"}) {
        std::snprintf(names.name[0], kNameSlotSize, "%s", (dir / name).c_str());
        std::string out = Output([&] { EXPECT_EQ(RunBatch(&names, "46D"), 1); });
        EXPECT_EQ(out, "\nError opening input file: Process aborted");
    }
}

TEST_F(FrameTest, BatchRefusesAnOutputAnEarlierMatchWrote) {
    TempDir dir;
    for (const char* n : {"RUN1.46C", "RUN1.46D", "RUN2.46D"}) WriteFile(dir / n, "x");
    std::snprintf(names.name[0], kNameSlotSize, "%s/*.46?", dir.path().c_str());
    std::string out = Output([&] { EXPECT_EQ(RunBatch(&names, "ASC"), 0); });
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].second, dir / "RUN1.ASC");
    EXPECT_EQ(out, "\nOutput file " + (dir / "RUN1.ASC") + " was written earlier in this run: " +
                       (dir / "RUN1.46D") + " not converted: Process aborted");
    EXPECT_TRUE(AnyConversionFailed());
}

// One or more digits in the regular expressions of death tests, which on Windows are
// GoogleTest's simple ones.
#ifdef _WIN32
#define kDigits "\\d+"
#else
#define kDigits "[0-9]+"
#endif

void CloseForTest() { std::printf("closed\n"); }

TEST(AssertFail, ReportsTheCheckClosesTheObjectsAndExitsWithOne) {
    static Tool tool;
    tool.closeObjects = CloseForTest;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            SetTool(&tool);
            ASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(1),
        "^\n\n1 \\+ 1 == 3 FAILED: \n.*frame_test.cpp line " kDigits "\nclosed\n$");
}

TEST(Console, MessagesStartWithANewline) {
    std::string out = Output([] {
        Msg("Parsing %s", "x.ini");
        MsgRaw("*%d", 2);
        Msg("%s", "");
    });
    EXPECT_EQ(out, "\nParsing x.ini*2\n");
}

}  // namespace
