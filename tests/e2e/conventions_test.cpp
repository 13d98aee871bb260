// The command-line conventions every program shares beside its DOS switches: --help and -h
// (the help of /?, but exit code 0), --version, and "--" ending the switches.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "e2e/harness.h"

namespace {

const char* const kPrograms[] = {"datexp", "trcimp", "arbgen", "dskjoin"};

TEST(Conventions, HelpAndVersionEndWithExitCodeZero) {
    for (const char* prog : kPrograms) {
        e2e::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        e2e::RunResult dos = e2e::Run(prog, {"/?"}, dir.path());
        EXPECT_EQ(dos.code, 1) << prog;
        for (const char* token : {"--help", "-h"}) {
            e2e::RunResult r = e2e::Run(prog, {token}, dir.path());
            EXPECT_EQ(r.code, 0) << prog << " " << token;
            EXPECT_EQ(r.out, dos.out) << prog << " " << token;
        }
        // Help wins over the names and switches around it, which are not acted on.
        e2e::RunResult mixed = e2e::Run(prog, {"NOFILE.DAT", "OUT.DAT", "--help"}, dir.path());
        EXPECT_EQ(mixed.code, 0) << prog;
        EXPECT_FALSE(e2e::Exists(dir / "OUT.DAT")) << prog;

        // One line, nothing else: the program, its revision and its build.
        e2e::RunResult v = e2e::Run(prog, {"/X2", "--version", "IN"}, dir.path());
        EXPECT_EQ(v.code, 0) << prog;
        EXPECT_TRUE(std::regex_match(
            v.out, std::regex(std::string(prog) + " revision 2\\.10, built [A-Z][a-z]{2} [ 0-9]\\d "
                                                  "\\d{4} \\d\\d:\\d\\d:\\d\\d\n")))
            << prog << ": " << v.out;
        EXPECT_EQ(v.err, "") << prog;
    }
}

TEST(Conventions, DoubleDashEndsTheSwitches) {
    e2e::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A file named like a switch, converted because "--" stands before it; "--help" after
    // it is a name too, so no help is printed.
    e2e::WriteFile(dir / "--help", "0.5\n-0.5\n");
    e2e::RunResult r = e2e::Run("arbgen", {"/L2", "--", "--help", "-z.46c"}, dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
    std::string out = e2e::ReadFile(dir / "-z.46c");
    ASSERT_EQ(out.size(), 52u + 4u * 2048u + 1u) << r.out;  // /L2 before "--" still counts

    // Without "--", "-z.46c" is a switch the program does not know.
    e2e::RunResult bad = e2e::Run("arbgen", {"in.txt", "-z.46c"}, dir.path());
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("---Bad switch #z.46c"), std::string::npos) << bad.out;

    // A switch after "--" is a name: a third one is refused as a surplus name.
    e2e::RunResult surplus = e2e::Run("dskjoin", {"--", "A", "B", "/?"}, dir.path());
    EXPECT_EQ(surplus.code, 1);
    EXPECT_NE(surplus.out.find("---more than 2 file names /?"), std::string::npos) << surplus.out;
}

}  // namespace
