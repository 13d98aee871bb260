// The POSIX platform layer: case-insensitive lookup, the wildcard search, file tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using e2e::TempDir;
using e2e::WriteFile;

TEST(PlatformNativePath, MatchesExistingNamesWhateverTheirCase) {
    TempDir dir;
    mkdir((dir / "Data").c_str(), 0755);
    WriteFile(dir / "Data/Run1.46d", "x");
    const std::string& d = dir.path();
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {d + "/DATA/RUN1.46D", d + "/Data/Run1.46d"},
        {d + "\\data\\run1.46D", d + "/Data/Run1.46d"},
        // A new file keeps the spelling given; a missing directory stops the matching.
        {d + "/DATA/NEW.ASC", d + "/Data/NEW.ASC"},
        {d + "/NODIR/RUN1.46D", d + "/NODIR/RUN1.46D"},
        {"A:" + d + "/data/RUN1.46D", d + "/Data/Run1.46d"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::NativePath(c.in), c.out) << c.in;

    // Relative names and a bare drive prefix resolve against the current directory.
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir((dir / "Data").c_str()), 0);
    EXPECT_EQ(platform::NativePath("A:RUN1.46D"), "Run1.46d");
    EXPECT_EQ(platform::NativePath("..\\DATA\\RUN1.46D"), "../Data/Run1.46d");
    ASSERT_EQ(chdir(old), 0);
}

TEST(PlatformFindFiles, DosWildcardsOverNormalFilesInSortedOrder) {
    TempDir dir;
    for (const char* n : {"RUN2.46D", "run1.46d", "Run10.46D", "RUN1.ASC", "NOEXT", ".HIDDEN.46D"})
        WriteFile(dir / n, "x");
    mkdir((dir / "DIR.46D").c_str(), 0755);
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.46D", {"RUN2.46D", "Run10.46D", "run1.46d"}},
        {"run?.46d", {"RUN2.46D", "run1.46d"}},
        {"RUN1.*", {"RUN1.ASC", "run1.46d"}},
        {"*.*", {"NOEXT", "RUN1.ASC", "RUN2.46D", "Run10.46D", "run1.46d"}},
        {"NOEXT.", {"NOEXT"}},
        {"run1.46d", {"run1.46d"}},
        {"*.XYZ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FindFiles(dir.path() + "/" + c.pattern), c.names) << c.pattern;
    }
    // The directory part is matched whatever its case, with either separator.
    EXPECT_EQ(platform::FindFiles(dir.path() + "\\NOEXT").size(), 1u);
    EXPECT_TRUE(platform::FindFiles(dir.path() + "/missing/*.*").empty());
}

TEST(PlatformFileTests, WritabilitySameFileAndRootEntries) {
    TempDir dir;
    WriteFile(dir / "RW.DAT", "abc");
    WriteFile(dir / "RO.DAT", "abc");
    chmod((dir / "RO.DAT").c_str(), 0444);
    EXPECT_TRUE(platform::IsWritable(dir / "rw.dat"));
    // Without any write permission a file is read-only, also for root.
    EXPECT_FALSE(platform::IsWritable(dir / "RO.DAT"));
    EXPECT_FALSE(platform::IsWritable(dir / "MISSING.DAT"));

    platform::FileInfo info = platform::Stat(dir / "rw.DAT");
    EXPECT_TRUE(info.exists && info.regular);
    EXPECT_EQ(info.size, 3u);
    EXPECT_FALSE(platform::Stat(dir.path()).regular);

    EXPECT_TRUE(platform::SameFile(dir / "RW.DAT", dir.path() + "/./rw.dat"));
    EXPECT_FALSE(platform::SameFile(dir / "RW.DAT", dir / "RO.DAT"));
    EXPECT_FALSE(platform::SameFile(dir / "RW.DAT", dir / "NEW.DAT"));

    EXPECT_TRUE(platform::RootEntryExists("TMP"));
    EXPECT_FALSE(platform::RootEntryExists("U"));
    EXPECT_FALSE(platform::RootEntryExists(""));

    uint64_t free = 0;
    EXPECT_TRUE(platform::FreeSpace(dir / "NEW.DAT", &free));
    EXPECT_GT(free, 0u);
    EXPECT_FALSE(platform::FreeSpace(dir / "missing/NEW.DAT", &free));
}

}  // namespace
