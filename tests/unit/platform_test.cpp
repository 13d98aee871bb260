// The platform layer: case-insensitive lookup, the wildcard search, file tests, and the
// rules in which the platforms differ (each has its own table).
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <memory>

#include "platform/env.h"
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
        // Doubled and trailing separators, "..": spelled as the walk through them gives.
        {d + "//Data//Run1.46d", d + "/Data/Run1.46d"},
        {d + "/Data/../data/run1.46d", d + "/Data/../Data/Run1.46d"},
        {d + "/data/", d + "/Data/"},
        {d + "/Data/Run1.46d/", d + "/Data/Run1.46d/"},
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
#ifndef _WIN32
    // Status through the listing (a mixed-case name), through links, and of names that a
    // regular file cannot have.
    WriteFile(dir / "Mixed.Dat", "abcdefg");
    ASSERT_EQ(symlink("Mixed.Dat", (dir / "LINK.DAT").c_str()), 0);
    ASSERT_EQ(symlink("GONE.DAT", (dir / "DANGLING.DAT").c_str()), 0);
    struct StatCase {
        std::string path;
        bool exists, regular;
        uint64_t size;
    };
    const StatCase stats[] = {
        {dir / "MIXED.DAT", true, true, 7},
        {dir / "link.dat", true, true, 7},
        {dir.path() + "//Link.Dat", true, true, 7},
        {dir / "DANGLING.DAT", false, false, 0},
        {dir / "RW.DAT/", false, false, 0},
        {dir / "RW.DAT/X", false, false, 0},
        {dir / "NEW/../RW.DAT", false, false, 0},
    };
    for (const StatCase& c : stats) {
        platform::FileInfo i = platform::Stat(c.path);
        EXPECT_EQ(i.exists, c.exists) << c.path;
        EXPECT_EQ(i.regular, c.regular) << c.path;
        EXPECT_EQ(i.size, c.size) << c.path;
    }
    EXPECT_TRUE(platform::SameFile(dir / "LINK.DAT", dir / "mixed.dat"));
    EXPECT_TRUE(platform::IsWritable(dir / "link.dat"));
#endif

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

#ifndef _WIN32  // the kept listings are those of the POSIX lookup
// Sets the directory's modification time, so that the test decides whether the directory
// looks changed to the lookup, whatever the clock's resolution.
void SetDirTime(const std::string& dir, time_t sec) {
    struct timespec times[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

// Every output is written to a temporary file of a new name and renamed over the target:
// the kept listing must not keep the names that are gone, or a long batch grows it by one
// entry per output.
TEST(PlatformListings, HoldOnlyNamesThatExistAfterManyReplacedOutputs) {
    TempDir dir;
    const std::string d = dir.path() + "/";
    WriteFile(dir / "Run1.46d", "x");
    EXPECT_EQ(platform::NativePath(d + "RUN1.46D"), d + "Run1.46d");  // the listing is read
    const size_t before = platform::KeptListingSize(d);
    ASSERT_EQ(before, 3u);  // ".", "..", "Run1.46d"
    platform::Env* env = platform::GetEnv();
    for (int i = 0; i < 50; ++i) {
        std::string tmp;
        std::unique_ptr<platform::File> f;
        ASSERT_TRUE(env->CreateTemp(d, &tmp, &f).ok());
        ASSERT_TRUE(f->Write("abc", 3).ok());
        ASSERT_TRUE(f->Close().ok());
        ASSERT_TRUE(env->Rename(tmp, d + "OUT.ASC").ok());
    }
    EXPECT_EQ(platform::KeptListingSize(d), before + 1);
    ASSERT_TRUE(env->Remove(d + "OUT.ASC").ok());
    EXPECT_EQ(platform::KeptListingSize(d), before);
    EXPECT_EQ(platform::NativePath(d + "run1.46D"), d + "Run1.46d");
}

TEST(PlatformListings, KeptForTheRunAndFollowTheProgramsOwnChanges) {
    TempDir dir;
    const std::string& d = dir.path();
    WriteFile(dir / "Run1.46d", "x");
    SetDirTime(d, 1000000000);
    EXPECT_EQ(platform::NativePath(d + "/RUN1.ASC"), d + "/RUN1.ASC");  // the listing is read

    // A file appears with the directory's time unchanged: the kept listing does not show
    // it until the program reports that it made it.
    WriteFile(dir / "run1.asc", "y");
    SetDirTime(d, 1000000000);
    EXPECT_EQ(platform::NativePath(d + "/RUN1.ASC"), d + "/RUN1.ASC");
    platform::NoteCreated(d + "/run1.asc");
    EXPECT_EQ(platform::NativePath(d + "/RUN1.ASC"), d + "/run1.asc");
    EXPECT_EQ(platform::FindFiles(d + "/*.ASC"), std::vector<std::string>{"run1.asc"});

    // Of two spellings the first in sorted order is taken; once it is removed, the other.
    WriteFile(dir / "RUN1.asc", "z");
    SetDirTime(d, 1000000000);
    platform::NoteCreated(d + "/RUN1.asc");
    EXPECT_EQ(platform::NativePath(d + "/Run1.Asc"), d + "/RUN1.asc");
    ASSERT_EQ(unlink((dir / "RUN1.asc").c_str()), 0);
    SetDirTime(d, 1000000000);
    platform::NoteRemoved(d + "/RUN1.asc");
    EXPECT_EQ(platform::NativePath(d + "/Run1.Asc"), d + "/run1.asc");
    ASSERT_EQ(unlink((dir / "run1.asc").c_str()), 0);
    SetDirTime(d, 1000000000);
    platform::NoteRemoved(d + "/run1.asc");
    EXPECT_EQ(platform::NativePath(d + "/Run1.Asc"), d + "/Run1.Asc");
    EXPECT_TRUE(platform::FindFiles(d + "/*.ASC").empty());

    // A change by anyone else shows as a new modification time: the listing is read again.
    WriteFile(dir / "other.txt", "w");
    SetDirTime(d, 1000000500);
    EXPECT_EQ(platform::NativePath(d + "/OTHER.TXT"), d + "/other.txt");
    EXPECT_EQ(platform::FindFiles(d + "/*.TXT"), std::vector<std::string>{"other.txt"});
    EXPECT_EQ(platform::NativePath(d + "/RUN1.46D"), d + "/Run1.46d");

    // Relative names are kept under the current directory: after a change of directory
    // the other directory's listing serves, even at the same modification time.
    for (const char* sub : {"one", "two"}) {
        mkdir((dir / sub).c_str(), 0755);
        WriteFile(dir / (std::string(sub) + "/" + sub + ".txt"), "v");
        SetDirTime(dir / sub, 1000000000);
    }
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir((dir / "one").c_str()), 0);
    EXPECT_EQ(platform::NativePath("ONE.TXT"), "one.txt");
    ASSERT_EQ(chdir((dir / "two").c_str()), 0);
    EXPECT_EQ(platform::NativePath("TWO.TXT"), "two.txt");
    EXPECT_EQ(platform::NativePath("ONE.TXT"), "ONE.TXT");
    ASSERT_EQ(chdir(old), 0);
}
#endif  // !_WIN32

}  // namespace
