// The capture/arb export: header lines, one line per sample, the block count taken from
// the header, rejected header blocks, a file that ends early, the multi-disk form, and
// damaged files.
#include "files/bufexport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/capture.h"
#include "files/export_options.h"
#include "files/filetype.h"
#include "io/bytes.h"
#include "io/outp.h"

#ifndef DX_BIN_DIR
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

// The list form builds a string of exactly two bytes, low byte first, so zero bytes are kept: 4097
// gives 01 10 in hex.
std::string Le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// The explicit length copies the signature as a fixed-width field, not as text that ends at a zero
// byte; the kind follows as two bytes.
std::string KindHeader(int16_t kind) {
    return std::string(FileSignature(kind), kSignatureLen) + Le16(uint16_t(kind));
}

// A framed block: length, bytes, 0xB1 XOR every byte.
std::string Framed(const std::string& body) {
    // The sum starts at the seed, so an empty body, or one of zero bytes only, has the checksum
    // 0xB1 itself.
    uint8_t sum = 0xB1;
    for (char c : body) sum ^= uint8_t(c);
    return Le32(uint32_t(body.size())) + body + char(sum);
}

std::string HeaderBytes(const CaptureHeader& h) {
    uint8_t b[kCaptureHeaderLen];
    h.Encode(b);
    return std::string(reinterpret_cast<char*>(b), kCaptureHeaderLen);
}

std::string Samples(const std::vector<int32_t>& s) {
    std::string out;
    for (int32_t v : s) out += Le32(uint32_t(v));
    return out;
}

// The header of the worked example: 4 kPts at 262.1 kHz, 14:05:09 on 3 April 1998.
CaptureHeader Example() {
    // At four bytes a sample, 4 kPts are 4096 samples or 16384 bytes, which the exporter reads as
    // two blocks of 8192.
    CaptureHeader h;
    h.lenKpts = 4;
    h.baseIdx = 1;
    h.rateCode = 19;
    h.rangeCh1 = 0;
    h.rangeCh2 = -10;
    h.hour = 14, h.min = 5, h.sec = 9;
    h.day = 3, h.month = 4, h.year = 98;
    return h;
}

// Only the header is framed. The samples follow with neither length nor checksum, so the header's
// lenKpts alone says how many to read, and one end byte closes the file.
std::string CaptureFile(const CaptureHeader& h, const std::vector<int32_t>& samples) {
    return KindHeader(kCapArbFile) + Framed(HeaderBytes(h)) + Samples(samples) + '\xBA';
}

// rc starts at a value that none of the tests accepts, so a result that was never set can't pass
// for 0 or 3.
struct Outcome {
    int16_t rc = -1;
    std::string out;      // the output file
    std::string console;  // standard output
};

// Writes file to a fresh directory, opens it as the driver does (the file type header
// read, the multi-disk form entered), and runs the exporter on it.
Outcome Export(const std::string& file) {
    TempDir dir;
    WriteFile(dir / "IN.46C", file);
    Outcome r;
    SpanSocket in((dir / "IN.46C").c_str());
    in.setMode(0);
    EXPECT_EQ(in.openGuarded(100), 0);
    int16_t kind = -1;
    // The opening steps get a capture of their own, so console later holds only what the exporter
    // prints; this first text is shown only if opening fails.
    testing::internal::CaptureStdout();
    bool opened = TransferFileKind(&in, kind, 0) == 0;
    // The first header of a multi-disk file names only the wrapper. Once the spanned form is
    // entered, the second read replaces kind with that of the carried file, which is what the
    // exporter must be given. The leading :: selects the global name, not the helper above.
    if (opened && (kind == kMultiDiskCapArb || kind == kMultiDiskWaterfall))
        opened = in.openSpanRead(kind, ::KindHeader) == 0 && TransferFileKind(&in, kind, 0) == 0;
    std::fflush(stdout);
    std::string prefix = testing::internal::GetCapturedStdout();
    // A failure here is recorded but doesn't stop the helper, since a fatal assertion can't be
    // used in a function that returns a value.
    EXPECT_TRUE(opened) << prefix;
    SpanSocket out((dir / "OUT.ASC").c_str());
    out.setMode(1);
    EXPECT_EQ(out.openGuarded(100), 0);
    testing::internal::CaptureStdout();
    {
        // The inner scope destroys the exporter before the capture is read and before bbInUse is
        // checked, so the effects of its destructor count too.
        BufferExport bx(kind);
        r.rc = bx.ExportBuffer(&in, &out);
    }
    std::fflush(stdout);
    r.console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(in.close(), 0);
    EXPECT_EQ(out.close(), 0);
    // Read only after out has been closed, so that the file is complete.
    r.out = ReadFile(dir / "OUT.ASC");
    EXPECT_FALSE(bbInUse) << "the big buffer is given back";
    return r;
}

// The part of the output after its seven header lines.
std::string DataPart(const std::string& out) {
    // Each pass moves to just past the next line end, and the seventh lands on the first sample
    // line. Output made with dataOnly has no header lines, so this would drop seven samples from
    // it.
    size_t at = 0;
    for (int i = 0; i < 7 && at != std::string::npos; ++i) at = out.find("\r\n", at) + 2;
    return out.substr(at);
}

// Counts line ends, so a last line without CR LF would not be included.
size_t CountLines(const std::string& s) {
    size_t n = 0;
    for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2)) ++n;
    return n;
}

// exportOptions is global. Saving and restoring it around each test keeps a changed option, such
// as dataOnly, from reaching the next one.
class CaptureExport : public testing::Test {
protected:
    void SetUp() override { saved = exportOptions; }
    void TearDown() override { exportOptions = saved; }
    ExportOptions saved;
};

// An array, not a pointer, so that sizeof gives the text length plus its final zero. The date is
// printed month first: 4 / 3 is 3 April.
const char kExampleHeader[] =
    "Time:    14 : 05 : 09\r\n"
    "Date:     4 /  3 / 98\r\n"
    "Length:    4 kPts\r\n"
    "Base Freq:   102.4 kHz \r\n"
    "Sampling Freq: 262.1 kHz\r\n"
    "Input Range Ch1:  0 dBV\r\n"
    "Input Range Ch2:  -10 dBV\r\n";

TEST_F(CaptureExport, HeaderLinesThenOneLinePerSample) {
    std::vector<int32_t> s(4096, 0);
    // Full scale is 1.25 at 2^30, so 858993459 * 1.25 / 2^30 rounds to 1.0, and 2^29 gives exactly
    // 0.625.
    s[0] = 858993459;    // 1.0
    s[1] = -1073741823;  // -1.25
    s[4095] = 1 << 29;   // 0.625
    Outcome r = Export(CaptureFile(Example(), s));
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.out.substr(0, sizeof kExampleHeader - 1), kExampleHeader);
    std::string data = DataPart(r.out);
    EXPECT_EQ(CountLines(data), 4096u);
    // A sample line is 15 characters plus CR LF, so sample n starts at byte 17 * n; the checks
    // below rely on this.
    EXPECT_EQ(data.size(), 4096u * 17);
    EXPECT_EQ(data.substr(0, 34), "      1.0000000\r\n     -1.2500000\r\n");
    EXPECT_EQ(data.substr(2 * 17, 17), "      0.0000000\r\n");
    EXPECT_EQ(data.substr(4095 * 17), "      0.6250000\r\n");
    // The console shows the header lines, one star per block and a closing newline.
    EXPECT_EQ(r.console, std::string(kExampleHeader) + "**\n");
}

TEST_F(CaptureExport, BlockCountFollowsTheLengthInKilopoints) {
    // Two kilopoints per 8192-byte block; an odd kilopoint and any further samples stay
    // unread.
    struct Case { int16_t lenKpts; size_t lines; std::string stars; } cases[] = {
        {4, 4096, "**"}, {3, 2048, "*"}, {1, 0, ""}, {0, 0, ""}, {-4, 0, ""},
    };
    for (const Case& c : cases) {
        CaptureHeader h = Example();
        h.lenKpts = c.lenKpts;
        // 5000 samples are more than the largest case needs, so the line count is set by lenKpts
        // and not by the end of the file. A length of 3 gives one block, 2048 lines.
        Outcome r = Export(CaptureFile(h, std::vector<int32_t>(5000, 7)));
        EXPECT_EQ(r.rc, 0) << c.lenKpts;
        EXPECT_EQ(CountLines(DataPart(r.out)), c.lines) << c.lenKpts;
        // Compares just the end of the console text: the expected stars and the newline after
        // them.
        EXPECT_EQ(r.console.substr(r.console.size() - c.stars.size() - 1), c.stars + "\n");
    }
}

TEST_F(CaptureExport, HeaderFieldsAsText) {
    // The expected rates fit a doubling for each rate code: 500 mHz * 2^19 is 262.1 kHz, and 256
    // kHz / 2^19 is 488.3 mHz. As signed bytes, month 200 prints as 200 - 256 = -56 and hour 255
    // as -1.
    struct Case {
        int16_t base, rate;
        uint8_t year, month, hour;
        const char* baseLine;
        const char* rateLine;
        const char* dateLine;
        const char* timeLine;
    } cases[] = {
        {0, 19, 98, 4, 14, "Base Freq:   100 kHz \r\n", "Sampling Freq: 256 kHz\r\n",
         "Date:     4 /  3 / 98\r\n", "Time:    14 : 05 : 09\r\n"},
        {0, 0, 98, 4, 14, "Base Freq:   100 kHz \r\n", "Sampling Freq: 488.3 mHz\r\n",
         "Date:     4 /  3 / 98\r\n", "Time:    14 : 05 : 09\r\n"},
        {1, 0, 98, 4, 14, "Base Freq:   102.4 kHz \r\n", "Sampling Freq: 500 mHz\r\n",
         "Date:     4 /  3 / 98\r\n", "Time:    14 : 05 : 09\r\n"},
        // Years from 2028 on are 128 and above: still positive.
        {1, 19, 130, 12, 0, "Base Freq:   102.4 kHz \r\n", "Sampling Freq: 262.1 kHz\r\n",
         "Date:    12 /  3 / 130\r\n", "Time:    00 : 05 : 09\r\n"},
        // The other stamp bytes are signed, as the analyser writes them.
        {1, 19, 0, 200, 255, "Base Freq:   102.4 kHz \r\n", "Sampling Freq: 262.1 kHz\r\n",
         "Date:    -56 /  3 /  0\r\n", "Time:    -1 : 05 : 09\r\n"},
    };
    for (const Case& c : cases) {
        CaptureHeader h = Example();
        h.baseIdx = c.base, h.rateCode = c.rate, h.year = c.year, h.month = c.month;
        h.hour = c.hour;
        h.lenKpts = 0;
        Outcome r = Export(CaptureFile(h, {}));
        EXPECT_NE(r.out.find(c.baseLine), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.rateLine), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.dateLine), std::string::npos) << r.out;
        // The time must be found at position 0 because it is the first header line; the other
        // lines may stand anywhere.
        EXPECT_EQ(r.out.find(c.timeLine), 0u) << r.out;
    }
}

TEST_F(CaptureExport, DataOnlyKeepsTheHeaderLinesOffTheFile) {
    exportOptions.dataOnly = 1;
    std::vector<int32_t> s(2048, -858993459);
    CaptureHeader h = Example();
    h.lenKpts = 2;
    Outcome r = Export(CaptureFile(h, s));
    EXPECT_EQ(r.rc, 0);
    // The exact size proves that nothing but sample lines went to the file, while the console
    // still begins with the header.
    EXPECT_EQ(r.out.size(), 2048u * 17);
    EXPECT_EQ(r.out.substr(0, 17), "     -1.0000000\r\n");
    EXPECT_EQ(r.console.find("Time:    14"), 0u);
}

TEST_F(CaptureExport, InvalidHeaderBlocksGiveThreeAndTheirMessage) {
    std::string header = HeaderBytes(Example());
    std::string good = Framed(header);
    std::string badSum = good;
    badSum.back() ^= 1;
    // The checksum of 4097 zero bytes is correct here, so the length alone must cause the
    // rejection. The 23-byte case below is likewise framed correctly.
    std::string tooLong = Le32(4097) + std::string(4097, '\0') + char(0xB1);
    struct Case { const char* what; std::string block; } cases[] = {
        {"wrong checksum", badSum},
        {"longer than 4096 bytes", tooLong},
        {"shorter than the header", Framed(header.substr(0, 23))},
        {"empty", Framed("")},
        {"cut inside", good.substr(0, 20)},
        {"missing", ""},
    };
    for (const Case& c : cases) {
        // Samples follow each bad block, so a cut or missing one runs into them instead of the end
        // of the file: with no block, the first sample, 1, is taken as the length.
        Outcome r = Export(KindHeader(kCapArbFile) + c.block + Samples({1, 2, 3}));
        EXPECT_EQ(r.rc, 3) << c.what;
        EXPECT_EQ(r.console, "Invalid file format: process aborted\r\n") << c.what;
        EXPECT_EQ(r.out, "") << c.what;
    }
    // A longer block is accepted; the header is its first 24 bytes.
    CaptureHeader h = Example();
    h.lenKpts = 2;
    // The length and checksum cover all 35 bytes, so the samples are found only if the reader
    // passes over the whole block and not just the header.
    Outcome r = Export(KindHeader(kCapArbFile) + Framed(HeaderBytes(h) + "extra bytes") +
                       Samples(std::vector<int32_t>(2048, 0)));
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("\r\nLength:    2 kPts\r\n"), std::string::npos);
}

TEST_F(CaptureExport, FileEndingEarlyKeepsTheCompleteBlocks) {
    // The header promises two blocks, but 3000 samples fill one and leave 952 over. Those are
    // dropped, and the result is still 0.
    std::vector<int32_t> s(3000, 0);
    Outcome r = Export(KindHeader(kCapArbFile) + Framed(HeaderBytes(Example())) + Samples(s));
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(CountLines(DataPart(r.out)), 2048u);
    std::string tail = "*\nProblem reading data: process aborted";
    ASSERT_GE(r.console.size(), tail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
}

TEST_F(CaptureExport, MultiDiskFormGivesTheSameOutput) {
    std::vector<int32_t> s(4096);
    // The values run from about -1.25 to 1.25 once scaled and all differ, so a lost or shifted
    // sample would change the text.
    for (int i = 0; i < 4096; ++i) s[size_t(i)] = (i - 2048) * 524287;
    std::string single = CaptureFile(Example(), s);
    std::string stream = single.substr(0, single.size() - 1);  // the end byte is not carried
    std::string spanned = KindHeader(kMultiDiskCapArb) + Le32(uint32_t(stream.size())) +
                          Le32(0) + Le32(uint32_t(stream.size())) + stream;
    Outcome a = Export(single), b = Export(spanned);
    EXPECT_EQ(a.rc, 0);
    EXPECT_EQ(b.rc, 0);
    // The count keeps two equally empty outputs from passing the comparison, which is a plain bool
    // so that a mismatch doesn't print both texts.
    EXPECT_EQ(CountLines(a.out), 7u + 4096u);
    EXPECT_TRUE(a.out == b.out);
}

TEST_F(CaptureExport, DamagedFilesNeverCrash) {
    CaptureHeader h = Example();
    h.lenKpts = 2;
    std::vector<int32_t> s(2048);
    for (int i = 0; i < 2048; ++i) s[size_t(i)] = i * 1048573;
    const std::string file = CaptureFile(h, s);
    std::vector<size_t> positions;
    // Tries every offset through the headers, then each 509th byte of the samples, to keep the
    // number of exports small; the last byte is added separately.
    for (size_t p = 0; p < file.size(); p += p < 80 ? 1 : 509) positions.push_back(p);
    positions.push_back(file.size() - 1);
    for (size_t p : positions) {
        if (p >= kFileTypeHeaderLen) {  // a damaged file type header is the driver's
            // Export also checks that both files close and that the big buffer is released, so
            // these hold for every damaged file too.
            Outcome cut = Export(file.substr(0, p));
            EXPECT_TRUE(cut.rc == 0 || cut.rc == 3) << "cut at " << p;
            std::string flipped = file;
            flipped[p] = char(flipped[p] ^ 0xFF);
            Outcome f = Export(flipped);
            EXPECT_TRUE(f.rc == 0 || f.rc == 3) << "flipped at " << p;
            // The checksum catches every change of the header, the length's upper bytes
            // make the block too long.
            if (p > 23 && p < 52) {
                // Bytes 24 to 26 are the upper length bytes, 27 to 50 the header and 51 its
                // checksum. Byte 23, the low length byte, is left out: flipped, 24 becomes 231,
                // which is still within the 4096 limit.
                EXPECT_EQ(f.rc, 3) << "flipped at " << p;
            }
        }
    }
}

TEST(ScaleSamples, LittleEndianIntegersBecomeFloatsInPlace) {
    struct Case { int32_t s; float v; } cases[] = {
        {0, 0.0f},
        {858993459, 1.0f},
        {(1 << 30) - 1, 1.25f},
        {-(1 << 30) + 1, -1.25f},
        {INT32_MIN, -2.5f},
        {1, float(1.25 / 1073741824.0)},
        {-7, float(-7 * 1.25 / 1073741824.0)},
    };
    // The 7 here and below must match the number of cases. Integers and floats are both four bytes
    // wide, which lets the conversion reuse the buffer.
    uint8_t buf[4 * 7];
    for (int i = 0; i < 7; ++i) PutLE32(buf + 4 * i, uint32_t(cases[i].s));
    ScaleSamples(buf, 7);
    for (int i = 0; i < 7; ++i) {
        float f;
        // Copying the bytes out avoids reading a float through a byte buffer that may not be
        // aligned for it.
        std::memcpy(&f, buf + 4 * i, 4);
        EXPECT_EQ(f, cases[i].v) << cases[i].s;
    }
}

}  // namespace
