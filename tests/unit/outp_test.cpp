// File sockets: path splitting, guarded opens, the token reader, framed blocks, the
// yes/no question, the stream copy and the big buffer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/console.h"
#include "unit/console_capture.h"
#include "io/outp.h"

#ifndef DX_BIN_DIR
// An empty default for builds that pass no value. It stands ahead of the e2e headers so that the
// name is defined by the time they are read.
#define DX_BIN_DIR ""
#endif
#include "e2e/floppy.h"
#include "e2e/harness.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

// Standard input reads these bytes from now on.
void FeedStdin(const TempDir& dir, const std::string& bytes) {
    // Reopening stdin on a file drops whatever the previous input had left unread. The file lives
    // in the caller's TempDir, so that directory has to outlast the reads. A failed ASSERT_TRUE
    // returns from this helper only; the calling test goes on.
    std::string path = dir / "stdin.txt";
    WriteFile(path, bytes);
    ASSERT_TRUE(std::freopen(path.c_str(), "r", stdin));
}

TEST(DiskSocketPath, SplitsDriveDirectoryAndName) {
    // drive counts from 1 for A:, with 0 for a path without a drive letter. dir keeps the drive
    // prefix and its closing separator, so dir followed by name gives back the path with nothing
    // inserted between them.
    struct Case {
        const char* path;
        int16_t drive;
        const char* dir;
        const char* name;
    };
    const Case cases[] = {
        {"A:RUN1.46C", 1, "A:", "RUN1.46C"},
        {"B:\\DATA\\RUN1.46C", 2, "B:\\DATA\\", "RUN1.46C"},
        {"RUN1.46C", 0, "", "RUN1.46C"},
        {"/media/floppy/RUN1.46C", 0, "/media/floppy/", "RUN1.46C"},
        {"C:data/sub\\X.ASC", 3, "C:data/sub\\", "X.ASC"},
        // Long names are kept whole: cutting them would open the wrong file.
        {"MEASUREMENT_0001.46D", 0, "", "MEASUREMENT_0001.46D"},
    };
    for (const Case& c : cases) {
        DiskSocket s(c.path);
        EXPECT_EQ(s.drive, c.drive) << c.path;
        EXPECT_EQ(s.dir, c.dir) << c.path;
        EXPECT_EQ(s.name, c.name) << c.path;
        EXPECT_EQ(s.path, std::string(c.dir) + c.name) << c.path;
        // A new socket starts in mode 1, which creates the file for writing. Tests below that
        // write without calling setMode rely on this.
        EXPECT_EQ(s.mode, 1);
    }
}

TEST(SpanSocketOpen, GuardedOpensReportWhyTheyRefuse) {
    TempDir dir;
    WriteFile(dir / "EMPTY.46D", "");
    WriteFile(dir / "DATA.46D", "abc");
    WriteFile(dir / "RO.ASC", "old");
    e2e::MakeReadOnly(dir / "RO.ASC");
    // mode 0 reads, 1 writes a new file and 2 appends; need is the number of bytes the caller
    // wants room for. result is 0 for an open file, 11 for an input that is missing or empty and
    // 12 for a write-protected target.
    struct Case {
        std::string path;
        int16_t mode;
        uint32_t need;
        int16_t result;
        std::string out;
        int16_t good;
    };
    // The data.46d row opens the file made as DATA.46D, so a name in the wrong case is still
    // found. That file holds 3 bytes against a need of 100: need does not limit reading.
    const Case cases[] = {
        {dir / "EMPTY.46D", 0, 100, 11, "\nError Reading File: " + (dir / "EMPTY.46D"), 1},
        {dir / "MISSING.46D", 0, 100, 11, "\nError Reading File: " + (dir / "MISSING.46D"), 1},
        {dir / "data.46d", 0, 100, 0, "", 1},
        // Read-only is found before any space check, even with an impossible need.
        {dir / "RO.ASC", 1, 0xFFFFFFFFu, 12, "\nFile access denied: Process aborted", 1},
        {dir / "RO.ASC", 2, 100, 12, "\nFile access denied: Process aborted", 1},
        {dir / "NEW.ASC", 1, 100, 0, "", 1},
    };
    for (const Case& c : cases) {
        SpanSocket s(c.path.c_str());
        s.setMode(c.mode);
        std::string out = Output([&] { EXPECT_EQ(s.openGuarded(c.need), c.result) << c.path; });
        EXPECT_EQ(out, c.out) << c.path;
        // A refusal leaves the error state good, so isGood cannot tell whether the open worked;
        // the return value and isOpen do.
        EXPECT_EQ(s.isGood(), c.good) << c.path;
        EXPECT_EQ(s.isOpen(), c.result == 0) << c.path;
        EXPECT_EQ(s.kind, -1);
    }
    // Modes 1 and 2 were both refused on this file, and neither may have truncated or extended it
    // before giving up.
    EXPECT_EQ(ReadFile(dir / "RO.ASC"), "old");

#ifndef _WIN32
    // Too little room on a 1.44 MB floppy.
    {
        e2e::Floppy floppy(dir / "floppy");
        if (floppy.ok()) {
            // A 1.44 MB floppy has 1440 * 1024 = 1474560 bytes, so the need is one byte more than
            // the whole medium. The refusal must come before the file is created, hence the empty
            // listing afterwards.
            SpanSocket f((dir / "floppy/NEW.ASC").c_str());
            std::string out = Output([&] { EXPECT_EQ(f.openGuarded(1474561), 10); });
            EXPECT_EQ(out, "\nInsufficient Disk Space:");
            EXPECT_TRUE(floppy.Files().empty());
        }
    }
#endif

    // A directory that does not exist: refused with a reason, nothing created.
    SpanSocket s((dir / "NODIR/NEW.ASC").c_str());
    // Only a nonzero result and the end of the message are checked here, not which reason was
    // given.
    std::string out = Output([&] { EXPECT_NE(s.openGuarded(100), 0); });
    EXPECT_NE(out.find("Process aborted"), std::string::npos);
}

TEST(DiskSocketStream, WritesReadsAndStickyErrors) {
    TempDir dir;
    std::string path = dir / "F.BIN";
    {
        DiskSocket s(path.c_str());
        // The calls build on one another: the failed write and close leave an error state behind,
        // and the open that follows has to clear it or the later writes could not return 0.
        EXPECT_EQ(s.write("x", 1), kFailBit | kBadBit);  // not open
        EXPECT_NE(s.close(), 0);
        EXPECT_EQ(s.open(), 0);
        EXPECT_EQ(s.isGood(), 1);  // a successful open clears the state
        EXPECT_EQ(s.write(nullptr, 0), 0);
        EXPECT_EQ(s.writeStr("ab\r\n"), 0);
        EXPECT_EQ(s.writeStr(""), 0);
        EXPECT_EQ(s.writeText("cd"), 0);
        // The refused second open must not disturb the first one: the close after it still
        // succeeds and the bytes written so far reach the file.
        EXPECT_EQ(s.open(), 1);  // already open
        EXPECT_EQ(s.close(), 0);
    }
    // The line end written as \r\n arrives as those two bytes, with no translation and no
    // terminating NUL from the strings.
    EXPECT_EQ(ReadFile(path), "ab\r\ncd");
    {
        DiskSocket s(path.c_str());
        s.setMode(2);
        ASSERT_EQ(s.open(), 0);
        s.writeStr("ef");
        EXPECT_EQ(s.close(), 0);
    }
    EXPECT_EQ(ReadFile(path), "ab\r\ncdef");
    DiskSocket s(path.c_str());
    s.setMode(0);
    ASSERT_EQ(s.open(), 0);
    char buf[16];
    EXPECT_EQ(s.read(buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "ab\r\n");
    std::memset(buf, 'z', sizeof buf);
    // A short read still delivers the bytes it got, so the caller finds "cdef" followed by four
    // zeros and must look at the result to know that the block is incomplete.
    EXPECT_EQ(s.read(buf, 8), kFailBit);  // only 4 left: the rest is zeroed, not stale
    EXPECT_EQ(std::string(buf, 8), std::string("cdef") + std::string(4, '\0'));
    EXPECT_EQ(s.isGood(), 0);
    EXPECT_NE(s.read(buf, 1), 0);  // sticky until a successful close
    // Seeking back to offset 2 also ends the failed state: the next read succeeds without closing
    // and reopening the file.
    EXPECT_EQ(s.seek(2), 0);
    EXPECT_EQ(s.read(buf, 2), 0);
    EXPECT_EQ(std::string(buf, 2), "\r\n");
}

TEST(DiskSocketStream, TimeStampIsTheModificationTime) {
    TempDir dir;
    std::string path = dir / "T.DAT";
    WriteFile(path, "x");
    // The stamp is text in local time, so the zone is fixed before it is asked for. 315627835 is
    // 95035 seconds after the start of 1980: one day (86400) plus 8635 seconds, which is 02:23:55
    // on January 2.
    e2e::SetTimeZone("UTC");
    e2e::SetMtime(path, 315627835);  // Wed Jan 02 02:23:55 1980 UTC
    DiskSocket s(path.c_str());
    EXPECT_STREQ(s.timeStamp(), "");  // not open
    s.setMode(0);
    ASSERT_EQ(s.open(), 0);
    EXPECT_STREQ(s.timeStamp(), "Wed Jan 02 02:23:55 1980\n");
}

TEST(SpanSocketToken, ReadsSeparatedTokensAndRefusesUnfinishedOnes) {
    TempDir dir;
    // size is the buffer size given to readToken, including the terminating NUL. reads lists the
    // expected result and text of successive calls on one open file, so later entries depend on
    // where the earlier ones stopped.
    struct Case {
        std::string text;
        int16_t size;
        std::vector<std::pair<int16_t, std::string>> reads;
    };
    // Blanks, tabs, line ends, commas and NUL bytes separate tokens, and those in front of a token
    // are skipped. Result 0 needs a separator after the token: "abc" at the end of the file gives
    // 1, though its text is in the buffer. Size 8 leaves room for 7 characters, so "123456789" is
    // cut to "1234567" with result 1, while size 9 just holds "12345678".
    const Case cases[] = {
        {"  12.5,3\n", 80, {{0, "12.5"}, {0, "3"}, {1, ""}}},
        {"\r\n\t1\r\n", 80, {{0, "1"}, {1, ""}}},
        {std::string("a\0b ", 4), 80, {{0, "a"}, {0, "b"}}},
        {"abc", 80, {{1, "abc"}}},             // no separator before the end
        {"123456789 ", 8, {{1, "1234567"}}},   // too long for the buffer
        {"12345678 9 ", 9, {{0, "12345678"}, {0, "9"}}},
        {"1 ", 1, {{1, ""}}},
    };
    for (const Case& c : cases) {
        std::string path = dir / "TOK.TXT";
        WriteFile(path, c.text);
        SpanSocket s(path.c_str());
        s.setMode(0);
        ASSERT_EQ(s.openGuarded(100), 0);
        for (const auto& r : c.reads) {
            char buf[80];
            EXPECT_EQ(s.readToken(buf, c.size), r.first) << c.text;
            EXPECT_EQ(std::string(buf), r.second) << c.text;
        }
        EXPECT_EQ(s.close(), 0);
    }
}

TEST(MemSocketFrame, FramedBlockBytesAndDamageDetection) {
    TempDir dir;
    std::string path = dir / "BLOCK.BIN";
    {
        MemSocket m(16);
        const uint8_t data[] = {0x01, 0x02};
        m.write(data, 2);
        SpanSocket f(path.c_str());
        ASSERT_EQ(f.openGuarded(100), 0);
        // The second argument gives the direction: 1 writes the block to the file, 0 reads it
        // back.
        EXPECT_EQ(m.transfer(&f, 1), 0);
        EXPECT_EQ(f.close(), 0);
    }
    // The frame is a 4-byte length, low byte first, then the data and one check byte. The check
    // byte is the XOR of the data bytes started at 0xB1: 0xB1 ^ 0x01 ^ 0x02 = 0xB2. The explicit
    // count of 7 is needed because the length field contains NUL bytes.
    const std::string good("\x02\x00\x00\x00\x01\x02\xB2", 7);
    EXPECT_EQ(ReadFile(path), good);

    struct Case {
        std::string bytes;
        int16_t result;
    };
    // The row with length 0x11 asks for 17 bytes where the block holds 16, and 18 bytes follow,
    // enough for data and check byte, so the file is not short. The empty block's check byte is
    // the start value 0xB1 alone.
    const Case cases[] = {
        {good, 0},
        {std::string("\x02\x00\x00\x00\x01\x03\xB2", 7), 1},  // data byte changed
        {std::string("\x02\x00\x00\x00\x01\x02\xB3", 7), 1},  // checksum changed
        {std::string("\x02\x00\x00\x00\x01\x02", 6), 1},      // checksum missing
        {std::string("\x11\x00\x00\x00", 4) + std::string(18, 'a'), 1},  // beyond bufSz
        {std::string("\xFF\xFF\xFF\xFF\x01\x02\xB2", 7), 1},  // negative length
        {std::string("\x00\x00\x00\x00\xB1", 5), 0},          // an empty block
    };
    for (const Case& c : cases) {
        WriteFile(path, c.bytes);
        SpanSocket f(path.c_str());
        f.setMode(0);
        ASSERT_EQ(f.openGuarded(100), 0);
        MemSocket m(16);
        EXPECT_EQ(m.transfer(&f, 0), c.result) << testing::PrintToString(c.bytes);
        if (c.result == 0) {
            // The bytes are read from the start of the block. len is 2 or 0 in the accepted rows,
            // so got is large enough, and reading 0 bytes from the empty block must succeed.
            m.rewindRead();
            uint8_t got[2] = {0, 0};
            int32_t n = m.len;
            EXPECT_EQ(m.read(got, n), 0);
            EXPECT_EQ(m.read(got, 1), kFailBit);  // past the bytes of the block
            EXPECT_EQ(m.isGood(), 0);
        } else {
            EXPECT_EQ(m.len, 0);  // nothing of a bad block is left to parse
        }
    }
}

TEST(MemSocketFrame, TextsAccountingAndReadsPastTheEnd) {
    MemSocket m(32);
    m.writeText("ab");
    m.writeText("cd");
    EXPECT_EQ(m.len, 4);
    // The fifth byte is a NUL that len does not count, and the second text follows the first
    // directly, so consecutive texts form one string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(m.base), 5), std::string("abcd\0", 5));
    // sum is kept up to date as bytes are written: 0xB1 ^ 'a' ^ 'b' ^ 'c' ^ 'd' is 0xB5. A reset
    // has to put it back to 0xB1, or the next block would carry a wrong check byte.
    EXPECT_EQ(m.sum, uint8_t(0xB1 ^ 'a' ^ 'b' ^ 'c' ^ 'd'));
    m.reset();
    EXPECT_EQ(m.len, 0);
    EXPECT_EQ(m.sum, 0xB1);
    char buf[8] = "stale";
    EXPECT_EQ(m.read(buf, 3), kFailBit);  // nothing written since the reset
    EXPECT_EQ(std::string(buf, 3), std::string(3, '\0'));
    m.writeStr("x");
    EXPECT_EQ(m.len, 1);
    // The overflow ends the process, so it runs in a child. EXPECT_EXIT matches standard error
    // only; dup2 sends the child's standard output there too.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            MemSocket small(4);
            small.write("12345", 5);
        },
        testing::ExitedWithCode(1), "len <= bufSz FAILED");
}

TEST(AskContinue, OnlyAnAnswerStartingWithYIsYes) {
    TempDir dir;
    // Six lines for seven questions, so the last question meets the end of the input. "x y" counts
    // as no because only the start of the line matters.
    FeedStdin(dir, "y\nYes please\nn\n\nx y\nyes");
    std::string out = Output([] {
        EXPECT_EQ(AskContinue("Please insert disk", "number 2"), 1);
        EXPECT_EQ(AskContinue("Q", ""), 1);
        EXPECT_EQ(AskContinue("Q", ""), 0);
        EXPECT_EQ(AskContinue("Q", ""), 0);  // empty line
        EXPECT_EQ(AskContinue("Q", ""), 0);
        EXPECT_EQ(AskContinue("Q", ""), 1);  // last line without its newline
        EXPECT_EQ(AskContinue("Q", ""), 0);  // end of the input
    });
    // The first prompt is 45 characters long and the next 19. An empty second text adds no blank
    // line to the prompt.
    EXPECT_EQ(out.substr(0, 45), "\nPlease insert disk\nnumber 2\nContinue? (y/n) ");
    EXPECT_EQ(out.substr(45, 19), "\nQ\nContinue? (y/n) ");
    // Only the end of the input says why the answer is no.
    const std::string eof = "\nContinue? (y/n) \nNo answer on standard input: taken as n";
    ASSERT_GE(out.size(), eof.size());
    EXPECT_EQ(out.substr(out.size() - eof.size()), eof);
    // The first and the last occurrence are the same one, so the six answered questions did not
    // print the notice.
    EXPECT_EQ(out.find("No answer"), out.rfind("No answer"));
}

// A reader set in place of standard input answers the questions until it is taken away.
TEST(AskContinue, AnswersFromASetReaderInsteadOfStandardInput) {
    TempDir dir;
    FeedStdin(dir, "n\n");
    // Static, so that the lambda can use it without a capture. It is set to 0 again below because
    // a repeated run of the test in the same process would otherwise start from the old count.
    static int asked = 0;
    asked = 0;
    // The calls give "y", then "n", then false, which stands for the end of the input whatever the
    // line holds.
    ConsoleReader yes = [](std::string* line) {
        *line = ++asked == 1 ? "y" : "n";
        return asked <= 2;
    };
    EXPECT_EQ(SetConsoleReader(yes), nullptr);
    Output([] {
        EXPECT_EQ(AskContinue("Q", ""), 1);
        EXPECT_EQ(AskContinue("Q", ""), 0);
        EXPECT_EQ(AskContinue("Q", ""), 0);  // the reader's end of input
    });
    EXPECT_EQ(asked, 3);
    // Setting a reader returns the one it replaces; null gives the questions back to standard
    // input.
    EXPECT_EQ(SetConsoleReader(nullptr), yes);
    // The "n" is still unread because the three questions before it never touched standard input.
    // Once it is taken, the next read finds the end.
    Output([] { EXPECT_EQ(AskContinue("Q", ""), 0); });  // standard input's "n" again
    std::string rest;
    EXPECT_FALSE(ConsoleReadLine(&rest));
}

TEST(SpanSocketCopy, CopiesInChunksThroughTheBigBuffer) {
    TempDir dir;
    std::string data(45000, '\0');
    // The pattern repeats after 256 bytes, and 20000 is no multiple of 256, so chunks written in
    // the wrong order would change the result.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    WriteFile(dir / "IN.BIN", data);
    SpanSocket in((dir / "IN.BIN").c_str());
    in.setMode(0);
    ASSERT_EQ(in.openGuarded(100), 0);
    SpanSocket out((dir / "OUT.BIN").c_str());
    ASSERT_EQ(out.openGuarded(100), 0);
    std::string text = Output([&] { EXPECT_EQ(in.copyTo(&out), 0); });
    EXPECT_EQ(text, "\n******");  // two asterisks for each of 20000, 20000, 5000
    EXPECT_EQ(out.close(), 0);
    EXPECT_EQ(ReadFile(dir / "OUT.BIN"), data);
    EXPECT_FALSE(bbInUse);
}

// The hook sees every chunk with its place in the stream before it is written.
TEST(SpanSocketCopy, HookSeesEachChunkAtItsOffset) {
    TempDir dir;
    WriteFile(dir / "IN.BIN", std::string(45000, 'a'));
    SpanSocket in((dir / "IN.BIN").c_str());
    in.setMode(0);
    ASSERT_EQ(in.openGuarded(100), 0);
    SpanSocket out((dir / "OUT.BIN").c_str());
    ASSERT_EQ(out.openGuarded(100), 0);
    std::vector<std::pair<uint32_t, int32_t>> seen;
    // The lambda captures nothing and gets the list through ctx, which copyTo hands on unchanged.
    auto hook = [](uint8_t* chunk, int32_t len, uint32_t offset, void* ctx) {
        static_cast<std::vector<std::pair<uint32_t, int32_t>>*>(ctx)->push_back({offset, len});
        chunk[0] = 'X';
    };
    Output([&] { EXPECT_EQ(in.copyTo(&out, hook, &seen), 0); });
    EXPECT_EQ(out.close(), 0);
    const std::vector<std::pair<uint32_t, int32_t>> want = {{0, 20000}, {20000, 20000},
                                                            {40000, 5000}};
    EXPECT_EQ(seen, want);
    std::string copy = ReadFile(dir / "OUT.BIN");
    ASSERT_EQ(copy.size(), 45000u);
    EXPECT_EQ(copy[0], 'X');
    EXPECT_EQ(copy[20000], 'X');
    EXPECT_EQ(copy[40000], 'X');
    // The input has no 'X', so three of them show that the hook's changes reach the output, at the
    // chunk starts and nowhere else.
    EXPECT_EQ(std::count(copy.begin(), copy.end(), 'X'), 3);
}

TEST(SpanSocketCopy, EmptyInputIsRefused) {
    TempDir dir;
    WriteFile(dir / "EMPTY.46D", "");
    // An input without bytes: the message goes to standard error.
    SpanSocket in((dir / "EMPTY.46D").c_str());
    SpanSocket out((dir / "OUT3.46D").c_str());
    testing::internal::CaptureStderr();
    Output([&] { EXPECT_EQ(in.copyTo(&out), 1); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid number of bytes");
    // The refusal must not keep the big buffer, or the next GetBigBuf in this process would stop
    // the program.
    EXPECT_FALSE(bbInUse);
}

TEST(DiskQueries, SizesAndRoom) {
    TempDir dir;
    WriteFile(dir / "F.DAT", std::string(1234, 'x'));
    EXPECT_EQ(FileSize((dir / "f.dat").c_str()), 1234u);
    // A size of 0 stands for a missing file and a directory alike, so callers cannot tell these
    // from an empty file.
    EXPECT_EQ(FileSize((dir / "MISSING").c_str()), 0u);
    EXPECT_EQ(FileSize(dir.path().c_str()), 0u);  // a directory is no file
    bool ok = false;
    uint32_t free = DiskFree((dir / "F.DAT").c_str(), &ok);
    EXPECT_TRUE(ok);
    uint32_t room = RoomFor((dir / "F.DAT").c_str());
    // The bound adds the file's own 1234 bytes to the free space, as replacing it gives them back,
    // and allows 1000000 bytes for other programs writing meanwhile. 0xFFFFFFFF is accepted as the
    // largest value the type can report.
    EXPECT_TRUE(room == 0xFFFFFFFFu || room >= free + 1234 - 1000000);  // free space moves
    EXPECT_EQ(HasRoom((dir / "F.DAT").c_str(), 1), 1);
    DiskFree((dir / "NODIR/F.DAT").c_str(), &ok);
    EXPECT_FALSE(ok);
    // Even a need of 0 bytes is refused where the directory does not exist.
    EXPECT_EQ(HasRoom((dir / "NODIR/F.DAT").c_str(), 0), 0);
}

TEST(BigBuf, LentToOneBorrowerAtATime) {
    uint8_t* b = GetBigBuf();
    EXPECT_TRUE(bbInUse);
    FreeBigBuf();
    EXPECT_EQ(GetBigBuf(), b);
    FreeBigBuf();
    // copyTo moves 20000 bytes at a time through this buffer, so it must not become smaller than
    // that.
    EXPECT_GE(kBigBufSize, 20000);
    // The second loan without a return ends the process. It happens in a child, so the buffer of
    // the test process stays free for later tests.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            GetBigBuf();
            GetBigBuf();
        },
        testing::ExitedWithCode(1), "!bbInUse FAILED");
}

}  // namespace
