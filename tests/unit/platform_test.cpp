// The platform layer: case-insensitive lookup, the wildcard search, file tests, and the
// rules in which the platforms differ (each has its own table).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "e2e/harness.h"

namespace {

using e2e::TempDir;
using e2e::WriteFile;

#ifndef _WIN32
TEST(PlatformNativePath, MatchesExistingNamesWhateverTheirCase) {
    TempDir dir;
    e2e::MakeDir(dir / "Data");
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
#else
TEST(PlatformNativePath, TheSystemMatchesCaseAndTakesEitherSeparator) {
    // Only the separators change; the drive prefix names a drive.
    EXPECT_EQ(platform::NativePath("A:/DATA/RUN1.46D"), "A:\\DATA\\RUN1.46D");
    EXPECT_EQ(platform::NativePath("..\\data/run1.46d"), "..\\data\\run1.46d");
    TempDir dir;
    e2e::MakeDir(dir / "Data");
    WriteFile(dir / "Data/Run1.46d", "abc");
    EXPECT_EQ(platform::Stat(dir.path() + "\\DATA\\RUN1.46D").size, 3u);
}
#endif

TEST(PlatformFindFiles, DosWildcardsOverNormalFilesInSortedOrder) {
    TempDir dir;
    for (const char* n : {"RUN2.46D", "run1.46d", "Run10.46D", "RUN1.ASC", "NOEXT"})
        WriteFile(dir / n, "x");
#ifndef _WIN32
    WriteFile(dir / ".HIDDEN.46D", "x");  // hidden by its name here
#endif
    e2e::MakeDir(dir / "DIR.46D");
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
    e2e::MakeReadOnly(dir / "RO.DAT");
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

    EXPECT_FALSE(platform::RootEntryExists(""));

    uint64_t free = 0;
    EXPECT_TRUE(platform::FreeSpace(dir / "NEW.DAT", &free));
    EXPECT_GT(free, 0u);
    EXPECT_FALSE(platform::FreeSpace(dir / "missing/NEW.DAT", &free));
}

// Where the platforms differ: a '/' token, and the paths on which the user may be asked
// to change disks.
TEST(PlatformRules, SwitchesAndRemovableMedia) {
    struct Case {
        std::string text;
        bool slashIsPath, medium;
    };
#ifndef _WIN32
    const Case cases[] = {
        {"/U", false, true},  // as a path, "/U" has a directory part
        {"//", false, true},
        {"/tmp/RUN1.46C", true, true},  // the root holds tmp
        {"/Q/tmp/x", false, true},
        {"A:RUN1.46C", false, true},
        {"floppy/RUN1.46C", false, true},
        {"RUN1.46C", false, false},
    };
    EXPECT_TRUE(platform::RootEntryExists("TMP"));
    EXPECT_FALSE(platform::RootEntryExists("U"));
#else
    const Case cases[] = {
        {"/U", false, false},
        {"//", false, false},
        {"/windows/RUN1.46C", false, false},  // a leading '/' is always a switch
        {"A:RUN1.46C", false, true},
        {"A:\\DATA\\RUN1.46C", false, true},
        {"floppy\\RUN1.46C", false, false},  // only a drive letter names a drive
        {"RUN1.46C", false, false},
    };
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(platform::SlashTokenIsPath(c.text), c.slashIsPath) << c.text;
        EXPECT_EQ(platform::NamesRemovableMedium(c.text), c.medium) << c.text;
    }
}

// The names that are the system's devices, written as streams and never replaced.
TEST(PlatformRules, DeviceNames) {
    struct Case {
        const char* native;
        bool device;
    };
#ifndef _WIN32
    const Case cases[] = {
        {"/dev/null", true},
        {"/dev/stdout", true},
        {"/proc/self/fd/1", true},
        {"/dev/no-such-dx462", false},  // no device: a file of that name would be made
        {"NUL", false},
        {"dev/null", false},
    };
#else
    const Case cases[] = {
        {"NUL", true},       {"nul.asc", true},   {"C:\\DATA\\CON", true},
        {"A:lpt1.txt", true}, {"COM9", true},      {"COM0", false},
        {"NULL.ASC", false}, {"RUN1.ASC", false}, {"C:\\NUL\\RUN1.ASC", false},
    };
#endif
    for (const Case& c : cases) EXPECT_EQ(platform::IsDeviceName(c.native), c.device) << c.native;
}

// The rules every platform shares: DOS wildcards and drive prefixes.
TEST(PlatformRules, WildcardsAndDrivePrefixes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.46D", "run1.46d", true},     {"RUN?.46D", "RUN10.46D", false},
        {"*", "NOEXT", true},            {"NOEXT.*", "NOEXT", true},
        {"NOEXT.", "NOEXT", true},       {"NOEXT.", "NOEXT.A", false},
        {"*1*.*", "RUN1.ASC", true},     {"R*N?.A*", "RUN1.ASC", true},
        {"*.A", "RUN1.ASC", false},      {"", "X", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match)
            << c.pattern << " " << c.name;
    EXPECT_EQ(platform::DriveNumber("A:RUN1.46C"), 1);
    EXPECT_EQ(platform::DriveNumber("B:\\DATA\\RUN1.46C"), 2);
    EXPECT_EQ(platform::DriveNumber("RUN1.46C"), 0);
    EXPECT_EQ(platform::DrivePrefixLength("A:"), 2u);
    EXPECT_EQ(platform::DrivePrefixLength("A"), 0u);
}

}  // namespace
