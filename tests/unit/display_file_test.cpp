// The display file: what the writer puts where, how many points each kind of display
// holds, every rejection of the reader with its message, and damaged files (every cut and
// every flipped byte) that must be detected or exported sanely.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "files/buffer.h"
#include "unit/display_fixture.h"

namespace {

using namespace dxtest;

// Writes display files from chosen settings and checks them in two ways: the bytes are compared at
// computed offsets, or the file is converted to ASCII and the result code, console text and output
// are examined. Offsets come from LayoutOf and PrefixStart, which read the block length and the
// version marker out of the bytes themselves. The settings catalogue, the export options and the
// platform text are shared global state, so they are rebuilt before and after each test. Anything
// a test changes there must be set before WriteDisplayFile, which takes the settings as they stand
// at that moment.
class DisplayFileTest : public ::testing::Test {
protected:
    void SetUp() override { FreshSettings(); }
    void TearDown() override { FreshSettings(); }

    ScratchDir dir;
};

TEST_F(DisplayFileTest, WriterPutsEachPartWhereTheReaderLooks) {
    std::string b = WriteDisplayFile(dir / "A.46D", DisplaySpec{});
    Layout l = LayoutOf(b);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data());

    EXPECT_EQ(b.substr(0, 18), "DX462 Display File");
    EXPECT_EQ(GetLE16(p + 21), 0);
    EXPECT_EQ(b.substr(23, 16), "Settings Header:");
    // Fatal on failure, because the pointers and offsets below depend on this length. 800 is also
    // the longest block the reader takes: a length of 801 is among the rejections tested further
    // down.
    ASSERT_LE(l.blockLen, 800u);
    // Versioned block: marker, "plat111 pao4" padded to 20 bytes, then the prefix.
    EXPECT_EQ(GetLE16(p + 43), 0xFFFF);
    EXPECT_EQ(std::string(b.data() + 45, 20), std::string("plat111 pao4") + std::string(8, '\0'));
    // The marker takes 2 bytes and the padded text 20, so the prefix starts at 43 + 22 = 65.
    size_t f = PrefixStart(b);
    EXPECT_EQ(GetLE16(p + f), 0);         // measGroup FFT
    EXPECT_EQ(GetLE16(p + f + 2), 1);     // xtp xFREQ
    EXPECT_EQ(GetLE16(p + f + 5), 400);   // numLines
    EXPECT_EQ(GetLE32(p + f + 7), 512u);  // numPts
    EXPECT_EQ(GetLE16(p + f + 11), 0);    // dispIdx
    EXPECT_EQ(b.substr(f + 13, 14), "Meas Settings:");
    // The block ends with the display scale and the trailer.
    const uint8_t* end = p + l.block + l.blockLen;
    // The last 16 bytes of the block are three 4-byte floats and two 16-bit words, hence the
    // offsets -16, -12, -8, -4 and -2 counted back from its end.
    EXPECT_EQ(GetLEFloat(end - 16), 0.0f);
    EXPECT_EQ(GetLEFloat(end - 12), 10.0f);
    EXPECT_EQ(GetLEFloat(end - 8), 0.0f);
    EXPECT_EQ(GetLE16(end - 4), 0);
    EXPECT_EQ(GetLE16(end - 2), 0);

    EXPECT_EQ(GetLE16(p + l.numVec), 1);
    EXPECT_EQ(b.substr(l.vector, 14), "Vector Header:");
    const uint8_t* h = p + l.header;
    EXPECT_EQ(GetLE32(h + 0x00), 512u);
    EXPECT_EQ(GetLE32(h + 0x10), 0u);  // complex
    EXPECT_EQ(GetLE32(h + 0x14), 2u);  // log2(512) - 7
    EXPECT_EQ(GetLE32(h + 0x1C), 1u);  // baseband FFT ch1
    EXPECT_EQ(GetLE32(h + 0x2C), 2u);  // # Avgs
    EXPECT_EQ(GetLE32(h + 0x30), 2u);
    EXPECT_FLOAT_EQ(GetLEFloat(h + 0x24), 0.5f);
    EXPECT_EQ(GetLE32(h + 0x34), 2u);
    EXPECT_EQ(GetLE32(h + 0x38), 1u);
    EXPECT_EQ(GetLE32(h + 0x3C), 0u);  // 19 - span 19
    EXPECT_EQ(GetLE32(h + 0x40), 1u);  // baseband
    // The header checksum is the XOR of its 32 little-endian words, started from this seed, and is
    // stored right behind the 128 bytes. FixHeaderSum repeats the same sum for the tests that
    // change a header.
    uint32_t sum = 0xB1B1B1B1u;
    for (int i = 0; i < 128; i += 4) sum ^= GetLE32(h + i);
    EXPECT_EQ(GetLE32(h + 128), sum);
    EXPECT_EQ(b.substr(l.vector + 146, 12), "Vector Data:");
    // Point 0 of DefaultPoint is re = 0 + 1 and im = -(0 + 1) / 2.
    EXPECT_EQ(GetLEFloat(p + l.data), 1.0f);
    EXPECT_EQ(GetLEFloat(p + l.data + 4), -0.5f);
    // Each of the 512 points takes two 4-byte floats, and one closing byte follows the last of
    // them.
    EXPECT_EQ(b.size(), l.data + 512 * 8 + 1);
    EXPECT_EQ(b.back(), '\x0A');
}

TEST_F(DisplayFileTest, PointCountsOfEachKindOfDisplay) {
    struct Case {
        const char* what;
        DisplaySpec spec;
        int16_t lines;
        int32_t points;
        int16_t xtp;
        int32_t realData;
    };
    DisplaySpec zoomedTime;
    zoomedTime.meas = 2;
    // A start frequency other than zero makes the time record a zoomed one: it holds 512 complex
    // points where the baseband record holds 1024 real ones.
    zoomedTime.startCount = 0x100000;
    DisplaySpec lagHalf;
    lagHalf.meas = 11;
    lagHalf.window = 8;  // "-T/2..T/2"
    DisplaySpec octave;
    octave.group = 1;
    octave.meas = 21;
    // ApplySpec calls this after its own settings and before the points are counted, so the
    // resolution and span chosen here decide the count.
    octave.more = [] {
        cat::OctaveResolution().set(1);
        cat::OctaveSpan().setOctaves(1, 11);
    };
    DisplaySpec sweep;
    sweep.group = 2;
    sweep.meas = 30;
    const Case cases[] = {
        {"FFT 400 lines", DisplaySpec{}, 400, 512, xFREQ, 0},
        {"FFT 100 lines",
         [] {
             DisplaySpec s;
             s.lines = 0;
             return s;
         }(),
         100, 128, xFREQ, 0},
        {"baseband time record",
         [] {
             DisplaySpec s;
             s.meas = 2;
             return s;
         }(),
         1023, 1024, xTIME, 1},
        {"zoomed time record", zoomedTime, 511, 512, xTIME, 0},
        {"auto-correlation",
         [] {
             DisplaySpec s;
             s.meas = 11;
             return s;
         }(),
         511, 512, xLAG, 1},
        {"auto-correlation -T/2..T/2", lagHalf, 1023, 1024, xLAG, 1},
        {"third octaves 11..1", octave, 34, 34, xOCT, 1},
        {"swept sine", sweep, 200, 200, xSWEEP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ApplySpec sets only the fields of the spec, so without a rebuild whatever one case
        // changed through its extra function, such as the octave span, would carry over into the
        // next.
        FreshSettings();
        std::string b = WriteDisplayFile(dir / "P.46D", c.spec);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data());
        size_t f = PrefixStart(b);
        Layout l = LayoutOf(b);
        EXPECT_EQ(int16_t(GetLE16(p + f + 2)), c.xtp);
        EXPECT_EQ(int16_t(GetLE16(p + f + 5)), c.lines);
        // The count is stored twice, in the settings prefix and in the vector header, and the two
        // must agree.
        EXPECT_EQ(int32_t(GetLE32(p + f + 7)), c.points);
        EXPECT_EQ(int32_t(GetLE32(p + l.header)), c.points);
        EXPECT_EQ(int32_t(GetLE32(p + l.header + 0x10)), c.realData);
        // Real data take 8 bytes a point as well, so the size depends on the count alone: 1024
        // real points give 8192 bytes of data.
        EXPECT_EQ(b.size(), l.data + size_t(c.points) * 8 + 1);
    }
}

TEST_F(DisplayFileTest, EachRejectionGivesItsMessage) {
    const std::string good = WriteDisplayFile(dir / "G.46D", DisplaySpec{});
    const Layout l = LayoutOf(good);
    const size_t f = PrefixStart(good);
    const std::string kFormat = "\nInvalid file format: process aborted";
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message;
    };
    // A change inside the block or the vector header normally breaks a checksum first. Cases aimed
    // at a later check therefore recompute the sum after the change, and those aimed at the
    // checksum leave it stale. Tags, the block length and numVec lie outside both sums and need no
    // repair. The last case drops 9 bytes: the closing byte, which may be absent, and the whole
    // last point.
    const Case cases[] = {
        {"settings tag", [](std::string& b) { b[30] ^= 0x20; }, kFormat},
        {"byte of the block", [&](std::string& b) { b[l.block + 100] ^= 1; }, kFormat},
        {"block checksum", [&](std::string& b) { b[l.block + l.blockLen] ^= 1; }, kFormat},
        {"block longer than 800 bytes", [](std::string& b) { PutLE32(U8(b, 39), 801); }, kFormat},
        {"settings version 5",
         [](std::string& b) {
             // The version text starts at offset 45 and its digit is the twelfth character, so it
             // lies at 45 + 11 = 56.
             b[56] = '5';  // "plat111 pao4" -> "pao5"
             FixBlockSum(b);
         },
         "\nInvalid file version: process aborted"},
        {"numLines 0",
         [&](std::string& b) {
             PutLE16(U8(b, f + 5), 0);
             FixBlockSum(b);
         },
         kFormat},
        {"measurement group 3",
         [&](std::string& b) {
             PutLE16(U8(b, f), 3);
             FixBlockSum(b);
         },
         kFormat},
        {"numVec 3", [&](std::string& b) { PutLE16(U8(b, l.numVec), 3); }, kFormat},
        {"vector header tag", [&](std::string& b) { b[l.vector] = 'v'; }, kFormat},
        {"vector header byte", [&](std::string& b) { b[l.header + 0x50] ^= 4; },
         "\nInvalid checksum: process aborted\r\n" + kFormat},
        {"vector data tag", [&](std::string& b) { b[l.vector + 150] = '-'; },
         "\nInvalid file format: process aborted\r\n" + kFormat},
        {"2501 points",
         [&](std::string& b) {
             PutLE32(U8(b, l.header), 2501);
             FixHeaderSum(b, l.header);
         },
         kFormat},
        {"fewer points than lines shown",
         [&](std::string& b) {
             // A display of 400 lines shows points 0 to 400, which is 401 of them, so 400 points
             // are one too few.
             PutLE32(U8(b, l.header), 400);
             FixHeaderSum(b, l.header);
         },
         kFormat},
        {"data cut short", [](std::string& b) { b.resize(b.size() - 9); }, kFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so the damages do not add up and the offsets taken from
        // the good file stay valid.
        std::string b = good;
        c.damage(b);
        SaveBytes(dir / "BAD.46D", b);
        Conversion r = Convert(dir / "BAD.46D", dir / "BAD.ASC");
        EXPECT_EQ(r.result, 3);
        // A substring search, so other console text around the message does not matter. Where two
        // messages are expected, they must follow each other directly and in this order.
        EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    }
}

TEST_F(DisplayFileTest, BlockWithoutVersionMarkerLoads) {
    // As the SDF converter writes for platform 105: settings version 2, no version text.
    std::strcpy(platformVersion, "105");
    // Must come before the file is written, like the platform text above, since the writer takes
    // both from the global settings.
    cat::PaoVer().set(2);
    std::string b = WriteDisplayFile(dir / "OLD.46D", DisplaySpec{});
    // Zero here is the FFT group. The reader can tell the two forms apart because a block with
    // version text has 0xFFFF in this place.
    EXPECT_EQ(GetLE16(U8(b, 43)), 0);  // the first word is measGroup
    // With no version text the 13-byte prefix starts at 43 itself, and this tag follows it
    // directly.
    EXPECT_EQ(b.substr(43 + 13, 14), "Meas Settings:");
    Conversion r = Convert(dir / "OLD.46D", dir / "OLD.ASC");
    EXPECT_EQ(r.result, 0) << r.console;
    EXPECT_NE(r.out.find("Measure Group: FFT\r\n"), std::string::npos);
}

// Platforms 109 and 110 get the version text but no File List in a version-4 block.
TEST_F(DisplayFileTest, VersionFourBlockWithoutFileListLoads) {
    std::strcpy(platformVersion, "110");
    std::string b = WriteDisplayFile(dir / "P110.46D", DisplaySpec{});
    EXPECT_EQ(b.find("File List:"), std::string::npos);
    Conversion r = Convert(dir / "P110.46D", dir / "P110.ASC");
    EXPECT_EQ(r.result, 0) << r.console;
    EXPECT_NE(r.out.find("\r\nSource: 1\r\n"), std::string::npos);
}

TEST_F(DisplayFileTest, FileWithoutFinalByteReads) {
    std::string b = WriteDisplayFile(dir / "A.46D", DisplaySpec{});
    b.pop_back();
    SaveBytes(dir / "A.46D", b);
    Conversion r = Convert(dir / "A.46D", dir / "A.ASC");
    EXPECT_EQ(r.result, 0) << r.console;
    // The last of the 401 lines: x 400 * 256 Hz, point 400, its magnitude in dB.
    char last[120];
    // Point 400 has re = 401 and im = -200.5, so its squared magnitude is 160801 + 40200.25 =
    // 201001.25. The decibel value is rounded to float before printing so that its digits match
    // single-precision output.
    std::snprintf(last, sizeof last, "%15.7lg\t  %15.7g\t  %15.7g\t  %15.7g", 102400.0, 401.0,
                  -200.5, double(float(10.0 * std::log10(201001.25))));
    EXPECT_EQ(CrLfLines(r.out).back(), last);
}

TEST_F(DisplayFileTest, DisplayBShowsItsOwnWindow) {
    DisplaySpec s;
    s.window = 2;                               // Hanning on display A
    s.more = [] { cat::WindowTwin().set(5); };  // Force on display B
    std::string b = WriteDisplayFile(dir / "B.46D", s);
    Conversion a = Convert(dir / "B.46D", dir / "A.ASC");
    EXPECT_NE(a.out.find("Window: Hanning\r\n"), std::string::npos);

    // Both windows are already in the settings block. Only the display index changes here, so a
    // different window name in the export can come from nothing else. The block checksum has to
    // follow the change or the file would be rejected.
    PutLE16(U8(b, PrefixStart(b) + 11), 1);  // dispIdx: saved from display B
    FixBlockSum(b);
    SaveBytes(dir / "B.46D", b);
    Conversion r = Convert(dir / "B.46D", dir / "B.ASC");
    EXPECT_EQ(r.result, 0);
    EXPECT_NE(r.out.find("Window: Force\r\n"), std::string::npos) << r.out.substr(0, 800);
}

// Every cut and every flipped byte of a small display file: damage to the headers, the
// settings and the vector header is detected; damage to the points is exported; nothing
// reads outside a buffer (the sanitizer build runs this too).
TEST_F(DisplayFileTest, EveryCutAndFlipIsDetectedOrExported) {
    DisplaySpec s;
    // The loops below convert the file twice for each of its bytes, so its size sets both the
    // number of runs and the work in each.
    s.lines = 0;  // 100 lines, 128 points
    const std::string good = WriteDisplayFile(dir / "G.46D", s);
    const Layout l = LayoutOf(good);
    const std::string in = dir / "D.46D", out = dir / "D.ASC";

    // Text still buffered must reach the real output before descriptor 1 is redirected, or it
    // would be lost in /dev/null.
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // Failures are collected rather than asserted in the loops, because the test framework prints
    // to standard output, which is silenced until the descriptor is restored.
    std::vector<std::string> failures;
    // Does the work of Convert without its capture of standard output and without reading the
    // result back, since only the result code is judged here.
    auto run = [&](const std::string& bytes) {
        SaveBytes(in, bytes);
        std::snprintf(fileNames.name[0], kNameSlotSize, "%s", in.c_str());
        std::snprintf(fileNames.name[1], kNameSlotSize, "%s", out.c_str());
        return datexp::ConvertFile(fileNames.name[0], fileNames.name[1]);
    };
    for (size_t cut = 0; cut < good.size(); ++cut) {
        int16_t r = run(good.substr(0, cut));
        // Only the final 0x0A byte may go missing.
        bool ok = cut == good.size() - 1 ? r == 0 : r != 0;
        if (!ok) failures.push_back("cut at " + std::to_string(cut) + ": " + std::to_string(r));
    }
    for (size_t pos = 0; pos < good.size(); ++pos) {
        std::string b = good;
        // Inverts all eight bits, so the byte differs from the original whatever its value was.
        b[pos] = char(b[pos] ^ 0xFF);
        int16_t r = run(b);
        // The points carry no checksum, so a change within these 1024 bytes goes unnoticed and the
        // conversion succeeds. The value of the closing byte is not checked either, which is why
        // it is accepted below.
        bool inPoints = pos >= l.data && pos < l.data + 128 * 8;
        bool ok = (inPoints || pos == good.size() - 1) ? r == 0 : r != 0;
        if (!ok) failures.push_back("flip at " + std::to_string(pos) + ": " + std::to_string(r));
    }
    // Sends what the conversions left in the buffer to /dev/null. After the restore it would
    // appear in the test output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    // The message is built only when the expectation fails, so failures[0] is not evaluated on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.size() << " damages, first: " << failures[0];
}

}  // namespace
