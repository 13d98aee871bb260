// ASCII data into a display file: the copy equals the input but for the first vector's
// points, which come from the ASCII file (missing ones zero); bad ASCII input writes no
// data and says what stopped it.
#include <gtest/gtest.h>

#include "files/buffer.h"
#include "unit/display_fixture.h"

namespace {

using namespace dxtest;

class DisplayReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSettings();
        good = WriteDisplayFile(dir / "IN.46D", DisplaySpec{});  // 512 points
        l = LayoutOf(good);
    }
    void TearDown() override { FreshSettings(); }

    Conversion Replace(const std::string& ascii, const std::string& in = "IN.46D") {
        SaveBytes(dir / "DATA.TXT", ascii);
        exportOptions.replaceData = 1;
        exportOptions.replaceFile = dir / "DATA.TXT";
        return Convert(dir / in, dir / "OUT.46D");
    }
    float Point(const std::string& b, size_t at, int32_t i, int part) {
        return GetLEFloat(reinterpret_cast<const uint8_t*>(b.data()) + at +
                          size_t(8 * i + 4 * part));
    }

    ScratchDir dir;
    std::string good;
    Layout l;
};

TEST_F(DisplayReplaceTest, GivenPointsThenZeros) {
    using namespace std::string_literals;
    Conversion r = Replace("3\r\n1.5 -2\r\n2.5,-3\r\n\t3.5\0-4e2\r\n"s);
    ASSERT_EQ(r.result, 0) << r.console;
    ASSERT_EQ(r.out.size(), good.size());
    EXPECT_EQ(r.out.substr(0, l.data), good.substr(0, l.data));  // header, settings, vector header
    EXPECT_EQ(r.out.back(), '\x0A');
    const float want[] = {1.5f, -2.0f, 2.5f, -3.0f, 3.5f, -400.0f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Point(r.out, l.data, i / 2, i % 2), want[i]) << i;
    for (int32_t i = 3; i < 512; ++i) {
        ASSERT_EQ(Point(r.out, l.data, i, 0), 0.0f) << i;
        ASSERT_EQ(Point(r.out, l.data, i, 1), 0.0f) << i;
    }
    // The copy is a display file the reader accepts.
    exportOptions = ExportOptions{};
    Conversion back = Convert(dir / "OUT.46D", dir / "OUT.ASC");
    EXPECT_EQ(back.result, 0) << back.console;
}

TEST_F(DisplayReplaceTest, CountsBeyondThePointsAndZero) {
    // 515 pairs announced, 512 read: the words after them are never parsed.
    std::string many = "515\n";
    for (int i = 0; i < 512; ++i) many += std::to_string(i) + " 1\n";
    many += "not numbers at all";
    Conversion r = Replace(many);
    ASSERT_EQ(r.result, 0) << r.console;
    EXPECT_EQ(Point(r.out, l.data, 511, 0), 511.0f);

    r = Replace("0\n");
    ASSERT_EQ(r.result, 0);
    for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(Point(r.out, l.data, i, 0), 0.0f) << i;
}

TEST_F(DisplayReplaceTest, BadAsciiInputWritesNoData) {
    struct Case {
        std::string ascii;
        const char* why;
    };
    // Tokens of more than 39 characters are refused, never read as two numbers.
    const std::string long40 = "0." + std::string(37, '0') + "1";
    const Case cases[] = {{"2\n1 2\n3 x\n", "bad number in pair 2"},
                          {"2\n1 2\n3\n", "bad number in pair 2"},
                          {"many\n1 2\n", "bad point count"},
                          {"-1\n", "bad point count"},
                          {"2\n1 2\n" + long40 + " 3\n", "bad number in pair 2"},
                          {"2\n1 2\n3 " + long40, "bad number in pair 2"},
                          {std::string(39, '0') + "1\n1 2\n", "bad point count"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascii);
        Conversion r = Replace(c.ascii);
        EXPECT_EQ(r.result, 1);
        EXPECT_TRUE(r.out.empty());
        const std::string why =
            "\nError Reading File: " + (dir / "DATA.TXT") + " , " + c.why + ": Process aborted";
        ASSERT_GE(r.console.size(), why.size());
        EXPECT_EQ(r.console.substr(r.console.size() - why.size()), why);
    }
    // 39 characters are read whole, also as the last token of the file.
    const std::string long39 = "0." + std::string(36, '0') + "1";
    for (const std::string& ascii : {"1\n" + long39 + " " + long39 + "\n", "1\n2 " + long39}) {
        Conversion ok = Replace(ascii);
        ASSERT_EQ(ok.result, 0) << ok.console;
        EXPECT_EQ(Point(ok.out, l.data, 0, 1), 1e-37f);
    }
    // An empty ASCII file cannot be read at all; the output of the run before stays as it was.
    const std::string before = ReadBytes(dir / "OUT.46D");
    Conversion r = Replace("");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, before);
}

TEST_F(DisplayReplaceTest, OnlyTheFirstVectorChanges) {
    std::string two = TwoVectors(good, 2.0f);
    SaveBytes(dir / "TWO.46D", two);
    Conversion r = Replace("1 9 9", "TWO.46D");
    ASSERT_EQ(r.result, 0) << r.console;
    ASSERT_EQ(r.out.size(), two.size());
    EXPECT_EQ(Point(r.out, l.data, 0, 0), 9.0f);
    EXPECT_EQ(Point(r.out, l.data, 1, 0), 0.0f);
    size_t second = l.data + 512 * 8;
    EXPECT_EQ(r.out.substr(second), two.substr(second));
}

// Files larger than one 20000-byte copy chunk: a two-vector 2048-point time display,
// whose second vector lies across the chunk boundary, and a 2500-point swept sine, whose
// first vector's data do. The copy is whole and only the first vector's data change.
TEST_F(DisplayReplaceTest, FilesLargerThanOneCopyChunk) {
    DisplaySpec time;
    time.meas = 2;
    time.lines = 3;
    DisplaySpec sweep;
    sweep.group = 2;
    sweep.meas = 30;
    sweep.more = [] { cat::NumPoints().set(2500); };
    struct Case {
        const DisplaySpec& spec;
        bool twoVectors;
        size_t size;
    };
    for (const Case& c : {Case{time, true, 33908}, Case{sweep, false, 20788}}) {
        FreshSettings();
        std::string one = WriteDisplayFile(dir / "ONE.46D", c.spec);
        std::string in = c.twoVectors ? TwoVectors(one, 2.0f) : one;
        ASSERT_EQ(in.size(), c.size);
        SaveBytes(dir / "BIG.46D", in);
        Layout big = LayoutOf(in);
        const int32_t n = int32_t(GetLE32(U8(in, big.vector + 14)) & 0xFFFF);
        std::string ascii = std::to_string(n) + "\n";
        for (int32_t i = 0; i < n; ++i) ascii += std::to_string(-i) + " 0.5\n";
        Conversion r = Replace(ascii, "BIG.46D");
        SCOPED_TRACE(c.size);
        ASSERT_EQ(r.result, 0) << r.console;
        ASSERT_EQ(r.out.size(), in.size());
        EXPECT_EQ(r.out.substr(0, big.data), in.substr(0, big.data));
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(Point(r.out, big.data, i, 0), float(-i)) << i;
            ASSERT_EQ(Point(r.out, big.data, i, 1), 0.5f) << i;
        }
        size_t after = big.data + size_t(n) * 8;
        EXPECT_EQ(r.out.substr(after), in.substr(after));
    }
}

TEST_F(DisplayReplaceTest, DamagedDisplayFileIsReported) {
    std::string b = good;
    b[l.block + 3] ^= 1;
    SaveBytes(dir / "BAD.46D", b);
    Conversion r = Replace("1 1 1", "BAD.46D");
    EXPECT_EQ(r.result, 3);
    EXPECT_NE(r.console.find("\nInvalid file format: process aborted"), std::string::npos);
}

}  // namespace
