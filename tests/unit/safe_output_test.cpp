// Outputs through the disk file object: a replacement appears only when complete, every
// failed write, flush, close and rename is told and leaves an earlier file as it was;
// appending cuts back to the earlier length; a medium without room for a second copy is
// written in place; links, devices and abandoned outputs.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "io/outp.h"
#include "platform/env.h"
#include "platform/fault_env.h"
#include "unit/console_capture.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;
using platform::FaultOp;

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

class SafeOutputTest : public ::testing::Test {
protected:
    void SetUp() override { platform::SetEnv(&faults); }
    void TearDown() override { platform::SetEnv(nullptr); }

    // Writes text to path in mode (1 replace, 2 append) in two pieces and closes; the
    // close result and what was printed.
    int16_t WriteOut(const std::string& path, int16_t mode, std::string* console) {
        int16_t r = -1;
        *console = Output([&] {
            DiskSocket s(path.c_str());
            s.setMode(mode);
            ASSERT_EQ(s.open(), 0);
            s.writeStr("new ");
            s.writeStr("contents\r\n");
            r = s.close();
        });
        return r;
    }

    platform::FaultEnv faults{platform::GetEnv()};
    TempDir dir;
};

TEST_F(SafeOutputTest, ReplacementAppearsOnlyWhenComplete) {
    WriteFile(dir / "OUT.ASC", "old");
    ::chmod((dir / "OUT.ASC").c_str(), 0640);
    std::string console;
    EXPECT_EQ(WriteOut(dir / "OUT.ASC", 1, &console), 0);
    EXPECT_EQ(console, "");
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "new contents\r\n");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"OUT.ASC"});
    struct stat st;
    ASSERT_EQ(::stat((dir / "OUT.ASC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the permissions of the file it replaced

    // While it is written the old file stands; the new one sits beside it.
    WriteFile(dir / "OUT.ASC", "old");
    DiskSocket s((dir / "OUT.ASC").c_str());
    ASSERT_EQ(s.open(), 0);
    s.writeStr("partial");
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "old");
    EXPECT_EQ(Names(dir.path()).size(), 2u);
    s.abandon();
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "old");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"OUT.ASC"});
    {
        DiskSocket never((dir / "OUT.ASC").c_str());  // ended without close: not kept
        ASSERT_EQ(never.open(), 0);
        never.writeStr("partial");
    }
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "old");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"OUT.ASC"});
}

// Each failing operation, over an earlier file and over none: told once with the reason,
// a non-zero close, the earlier file unchanged, nothing else left behind.
TEST_F(SafeOutputTest, EveryFailureIsToldAndLeavesTheEarlierFile) {
    struct Case {
        FaultOp op;
        int nth;
        const char* reason;
    };
    const Case cases[] = {{FaultOp::Write, 2, "No space left on device"},
                          {FaultOp::Write, 1, "Disk quota exceeded"},
                          {FaultOp::Flush, 1, "No space left on device"},
                          {FaultOp::Close, 1, "Input/output error"},
                          {FaultOp::Rename, 1, "Read-only file system"}};
    for (bool earlier : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.reason) + (earlier ? " over a file" : " new"));
            ::unlink((dir / "OUT.ASC").c_str());
            if (earlier) WriteFile(dir / "OUT.ASC", "old");
            faults.Clear();
            faults.FailNth(c.op, c.nth, c.reason);
            std::string console;
            EXPECT_NE(WriteOut(dir / "OUT.ASC", 1, &console), 0);
            EXPECT_EQ(console, "\nError writing output file " + (dir / "OUT.ASC") + ": " +
                                   c.reason + ": Process aborted");
            EXPECT_EQ(e2e::Exists(dir / "OUT.ASC"), earlier);
            EXPECT_EQ(ReadFile(dir / "OUT.ASC"), earlier ? "old" : "");
            EXPECT_EQ(Names(dir.path()).size(), earlier ? 1u : 0u);
        }
    }
}

TEST_F(SafeOutputTest, FailedAppendCutsBackToTheEarlierLength) {
    WriteFile(dir / "ALL.ASC", "first run\r\n");
    std::string console;
    EXPECT_EQ(WriteOut(dir / "ALL.ASC", 2, &console), 0);
    EXPECT_EQ(ReadFile(dir / "ALL.ASC"), "first run\r\nnew contents\r\n");

    faults.FailNth(FaultOp::Close, 1, "No space left on device");
    EXPECT_NE(WriteOut(dir / "ALL.ASC", 2, &console), 0);
    EXPECT_EQ(ReadFile(dir / "ALL.ASC"), "first run\r\nnew contents\r\n");

    // A conversion that fails for its own reasons leaves the file as before too.
    {
        DiskSocket s((dir / "ALL.ASC").c_str());
        s.setMode(2);
        ASSERT_EQ(s.open(), 0);
        s.writeStr("half a line");
        s.abandon();
    }
    EXPECT_EQ(ReadFile(dir / "ALL.ASC"), "first run\r\nnew contents\r\n");

    // Appending to a file that did not exist: a failure leaves none.
    faults.FailNth(FaultOp::Write, 1, "No space left on device");
    EXPECT_NE(WriteOut(dir / "NEW.ASC", 2, &console), 0);
    EXPECT_FALSE(e2e::Exists(dir / "NEW.ASC"));
}

// No room for a second copy beside the earlier file (it counts as free space): written in
// place, and a failure removes the incomplete file and says so.
TEST_F(SafeOutputTest, NoRoomForACopyWritesInPlace) {
    WriteFile(dir / "OUT.ASC", std::string(100, 'o'));
    faults.FakeFreeSpace(10);
    {
        DiskSocket s((dir / "OUT.ASC").c_str());
        ASSERT_EQ(s.open(), 0);
        EXPECT_FALSE(s.replacesOnClose());
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"OUT.ASC"});
        s.writeStr("short");
        EXPECT_EQ(s.close(), 0);
    }
    EXPECT_EQ(ReadFile(dir / "OUT.ASC"), "short");

    WriteFile(dir / "OUT.ASC", std::string(100, 'o'));
    faults.FailNth(FaultOp::Write, 2, "No space left on device");
    std::string console;
    EXPECT_NE(WriteOut(dir / "OUT.ASC", 1, &console), 0);
    const std::string name = dir / "OUT.ASC";
    EXPECT_EQ(console, "\nError writing output file " + name +
                           ": No space left on device: Process aborted"
                           "\nIncomplete output file " + name + " removed");
    EXPECT_TRUE(Names(dir.path()).empty());
}

// Through a link the file it names is replaced and the link stays; a device is written
// as a stream, never replaced.
TEST_F(SafeOutputTest, LinksAndDevices) {
    WriteFile(dir / "REAL.ASC", "old");
    ASSERT_EQ(::symlink("REAL.ASC", (dir / "LINK.ASC").c_str()), 0);
    std::string console;
    EXPECT_EQ(WriteOut(dir / "LINK.ASC", 1, &console), 0);
    EXPECT_EQ(ReadFile(dir / "REAL.ASC"), "new contents\r\n");
    struct stat st;
    ASSERT_EQ(::lstat((dir / "LINK.ASC").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"LINK.ASC", "REAL.ASC"}));

    EXPECT_EQ(WriteOut("/dev/null", 1, &console), 0);
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(WriteOut("/dev/null", 2, &console), 0);
}

}  // namespace
