// File names end to end: a new file gets the name as typed, a batch's output the case of
// the name found; paths up to the system's limit on the command line and in the modal
// parameter file, longer ones refused; a hidden name given without wildcards.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "e2e/harness.h"
#include "unit/display_fixture.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

class FileNaming : public ::testing::Test {
protected:
    void SetUp() override { dxtest::FreshSettings(); }
    void TearDown() override { dxtest::FreshSettings(); }
    std::string Display(const std::string& path) {
        dxtest::FreshSettings();
        return dxtest::WriteDisplayFile(path, {});
    }
    RunResult Datexp(const std::vector<std::string>& args) {
        return e2e::Run("datexp", args, dir.path(), "", 30);
    }
    TempDir dir;
};

TEST_F(FileNaming, NewFilesAreNamedAsTyped) {
    Display(dir / "run1.46d");
    Display(dir / ".RUN2.46D");
    ASSERT_EQ(Datexp({"RUN1.46D", "result.asc"}).code, 0);  // found whatever the case
    ASSERT_EQ(Datexp({"run1.46d", "/M"}).code, 0);
    // A name without wildcards names its file even when it starts with a dot.
    RunResult r = Datexp({".RUN2.46D"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"run1.46d", ".RUN2.46D", "result.asc",
                                                        "run1.mat", ".RUN2.ASC"}));
    // A pattern still passes over hidden files.
    r = Datexp({"*.46D", "/U", "/PA,1,1,B,2,2"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(dir / "run1.uff"));
    EXPECT_FALSE(Exists(dir / ".RUN2.UFF"));
}

TEST_F(FileNaming, PathsUpToTheSystemsLimitAreTakenLongerOnesRefused) {
    // A realistic deep path of well over 80 characters, on the command line and in the
    // modal parameter file.
    std::string deep = dir.path();
    for (int i = 0; i < 3; ++i) {
        deep += "/measurement-campaign-2026-" + std::to_string(i) + "-shaker-table-run";
        e2e::MakeDir(deep);
    }
    ASSERT_GT(deep.size(), 150u);
    Display(deep + "/Run1.46D");
    RunResult r = Datexp({e2e::ArgPath(deep + "/Run1.46D")});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Exists(deep + "/Run1.ASC"));

    e2e::WriteFile(dir / "modal.txt", e2e::ArgPath(deep + "/Run1.46D") + ",HEAD,1,3,BASE,2,-3\n");
    r = Datexp({"/U", "/Fmodal.txt"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(ReadFile(deep + "/RUN1.UFF").find("HEAD"), std::string::npos);

    // Beyond 4095 bytes: refused with the reason, never cut to another name.
    const std::string tooLong = "x/" + std::string(4094, 'n');
    r = Datexp({tooLong});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("---file name too long (at most 4095 characters) x/nnn"),
              std::string::npos);
    e2e::WriteFile(dir / "long.txt", tooLong + ",HEAD,1,3,BASE,2,-3\n");
    r = Datexp({"/U", "/Flong.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Error reading  file: long.txt , line number: 1 : Process aborted"),
              std::string::npos)
        << r.out.substr(0, 200);
}

}  // namespace
