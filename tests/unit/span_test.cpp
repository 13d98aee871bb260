// Reading the multi-disk form: the disk checks at each change. A disk is "changed" by
// renaming another file over the path while the current one is still open, so each
// prompt finds the next disk's file there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "files/filetype.h"
#include "frame/console.h"
#include "unit/console_capture.h"
#include "io/outp.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using e2e::TempDir;
using e2e::WriteFile;

std::string Le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string Kind(int16_t kind) { return std::string(FileSignature(kind)) + char(kind) + '\0'; }

std::string DiskFile(int16_t kind, uint32_t total, uint32_t pos, uint32_t room,
                     const std::string& part) {
    return Kind(kind) + Le32(total) + Le32(pos) + Le32(room) + part;
}

// A 300-byte stream: 200 bytes on disk 1, the last 100 on disk 2, whose room (1000) is
// more than it holds.
struct TwoDisks {
    TwoDisks() {
        for (int i = 0; i < 300; ++i) stream.push_back(char('A' + i % 26));
        disk1 = DiskFile(4, 300, 0, 200, stream.substr(0, 200));
        disk2 = DiskFile(4, 300, 200, 1000, stream.substr(200));
    }
    std::string stream, disk1, disk2;
};

// Puts bytes at path by renaming, so a stream still open on the old file keeps it.
void Replace(const TempDir& dir, const std::string& path, const std::string& bytes) {
    std::string tmp = dir / "next.tmp";
    WriteFile(tmp, bytes);
    ASSERT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
}

void FeedStdin(const TempDir& dir, const std::string& bytes) {
    std::string path = dir / "stdin.txt";
    WriteFile(path, bytes);
    ASSERT_TRUE(std::freopen(path.c_str(), "r", stdin));
}

// Opens the first disk as the programs do: guarded open, file type header, disk header.
void OpenFirst(SpanSocket& s) {
    s.setMode(0);
    ASSERT_EQ(s.openGuarded(100), 0);
    int16_t kind = -1;
    ASSERT_EQ(TransferFileKind(&s, kind, 0), 0);
    ASSERT_EQ(kind, 4);
}

const std::string kAsk2 = "\nPlease insert disk\nnumber 2\nContinue? (y/n) ";

TEST(SpanRead, EachInsertedDiskMustContinueTheStream) {
    TwoDisks set;
    struct Case {
        const char* what;
        std::string disk2;  // empty: no file on the inserted disk
        std::string out;
        int16_t result;
    };
    const Case cases[] = {
        {"the right disk", set.disk2, kAsk2, 0},
        {"no file", "", kAsk2 + "Incorrect disk" + kAsk2, 1},
        {"invalid header", "DX462 junk" + std::string(40, 'j'),
         kAsk2 + "\nError reading file: Invalid fileIncorrect disk" + kAsk2, 1},
        {"other kind", DiskFile(5, 300, 200, 1000, set.stream.substr(200)),
         kAsk2 + "Incorrect disk" + kAsk2, 1},
        {"the first disk again", set.disk1, kAsk2 + "Incorrect disk" + kAsk2, 1},
        {"another set", DiskFile(4, 999, 200, 1000, set.stream.substr(200)),
         kAsk2 + "Incorrect disk" + kAsk2, 1},
        {"short disk header", Kind(4) + Le32(300) + Le32(200), kAsk2 + "Incorrect disk" + kAsk2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir / "RUN1.46C";
        WriteFile(path, set.disk1);
        SpanSocket s(path.c_str());
        OpenFirst(s);
        ASSERT_EQ(s.openSpanRead(4, KindHeader), 0);
        EXPECT_EQ(s.total, 300u);
        EXPECT_EQ(s.diskNo, 2);
        if (c.disk2.empty())
            std::remove(path.c_str());
        else
            Replace(dir, path, c.disk2);
        FeedStdin(dir, "y\nn\n");
        char buf[300];
        std::string out = Output([&] { EXPECT_EQ(s.read(buf, 300), c.result); });
        EXPECT_EQ(out, c.out);
        if (c.result == 0) {
            EXPECT_EQ(std::string(buf, 300), set.stream);
            EXPECT_EQ(s.isGood(), 1);
            EXPECT_EQ(s.diskNo, 3);
        }
        EXPECT_EQ(s.close(), 0);
    }
}

TEST(SpanRead, AFirstDiskThatIsNotTheFirstIsRefused) {
    TwoDisks set;
    TempDir dir;
    std::string path = dir / "RUN1.46C";
    WriteFile(path, set.disk2);
    SpanSocket s(path.c_str());
    OpenFirst(s);
    Replace(dir, path, set.disk1);
    FeedStdin(dir, "y\nn\n");
    std::string out = Output([&] { EXPECT_EQ(s.openSpanRead(4, KindHeader), 0); });
    EXPECT_EQ(out, "Incorrect disk\nPlease insert disk\nnumber 1\nContinue? (y/n) ");
    char buf[300];
    out = Output([&] { EXPECT_EQ(s.read(buf, 200), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::string(buf, 200), set.stream.substr(0, 200));
    out = Output([&] { EXPECT_EQ(s.read(buf, 1), 1); });  // disk 2 declined
    EXPECT_EQ(out, kAsk2);
}

// Opened with openSpan for reading, the first read takes the disk headers itself; a
// stream that fits on one disk needs no prompt.
TEST(SpanRead, OpenSpanForReadingReadsTheHeadersOnFirstUse) {
    TempDir dir;
    std::string path = dir / "WF.46W";
    WriteFile(path, DiskFile(5, 5, 0, 100, "hello"));
    SpanSocket s(path.c_str());
    s.setMode(0);
    ASSERT_EQ(s.openSpan(0, 5, KindHeader), 0);
    char buf[5];
    std::string out = Output([&] { EXPECT_EQ(s.read(buf, 5), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(s.total, 5u);
    EXPECT_EQ(s.room, 95u);
}

// Written to a disk with plenty of room, a stream is still in the multi-disk form.
TEST(SpanWrite, AStreamThatFitsIsOneDiskOfTheMultiDiskForm) {
    TempDir dir;
    std::string path = dir / "RUN1.46C";
    SpanSocket s(path.c_str());
    s.setMode(1);
    ASSERT_EQ(s.openSpan(7, 4, KindHeader), 0);
    EXPECT_EQ(s.kind, 4);
    EXPECT_EQ(s.write("abc", 3), 0);
    EXPECT_EQ(s.write("defg", 4), 0);
    EXPECT_EQ(s.pos, 7u);
    EXPECT_EQ(s.close(), 0);
    std::string f = e2e::ReadFile(path);
    ASSERT_EQ(f.size(), 42u);
    EXPECT_EQ(f.substr(0, 31), Kind(4) + Le32(7) + Le32(0));
    EXPECT_EQ(f.substr(35), "abcdefg");
}

}  // namespace
