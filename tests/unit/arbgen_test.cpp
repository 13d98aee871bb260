// ARBGEN's own pieces: the number reader against strtod, the sample rule, the header
// checksum, the date stamp and the header summary, and the switch adjustments.
#include "arbgen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

#ifndef DX_BIN_DIR
// Stands before the include of harness.h, so a value given by the build wins and the header finds
// the macro defined either way.
#define DX_BIN_DIR ""
#endif
#include "e2e/harness.h"
#include "platform/env.h"

namespace {

using e2e::SetMtime;
using e2e::TempDir;
using arbgen::NumberScanner;

// The text as a file to read, in a temporary directory of its own.
std::unique_ptr<platform::File> TextFile(const TempDir& dir, const std::string& text) {
    // The text is closed on disk under a fixed name, so two calls with the same directory would
    // use the same file; the callers make a fresh TempDir for each text.
    e2e::WriteFile(dir / "text.txt", text);
    std::unique_ptr<platform::File> f;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(platform::GetEnv()->Open(dir / "text.txt", platform::OpenMode::Read, &f).ok());
    return f;
}

// What a scan yields: the numbers in order, and the result that stopped it, which is therefore not
// kNumber.
struct Scanned {
    std::vector<double> taken;
    NumberScanner::Result last;
};

// Every number of text, read one at a time (Next) or in batches (Batch, which reads the
// common forms straight from its buffer), with a buffer of bufSize bytes.
enum class Way { kNext, kBatch };

// Reads text to the end of its data through a real file. The way changes only how the numbers are
// fetched, so both ways can be held to the same expectations.
Scanned ScanAll(const std::string& text, size_t bufSize = 256 * 1024, Way way = Way::kNext) {
    TempDir dir;
    // Declared after dir, so it is destroyed first: the file is released before its directory
    // object goes.
    std::unique_ptr<platform::File> f = TextFile(dir, text);
    Scanned s;
    {
        // The scanner gets a bare pointer and f keeps the ownership; the inner block ends the
        // scanner's life while the file is still there.
        NumberScanner scan(f.get(), bufSize);
        if (way == Way::kNext) {
            double x;
            while ((s.last = scan.Next(&x)) == NumberScanner::kNumber) s.taken.push_back(x);
        } else {
            std::vector<double> xs(1001);
            do {
                // The call that meets the end of the data can also deliver numbers, so its n
                // values are stored before the result is tested. Leaving the loop first would lose
                // them.
                int n = scan.Batch(xs.data(), 1000, &s.last);
                s.taken.insert(s.taken.end(), xs.begin(), xs.begin() + n);
            } while (s.last == NumberScanner::kNumber);
        }
    }
    return s;
}

// The bit pattern of a double, for comparisons stricter than ==: 0.0 and -0.0 are equal as doubles
// but differ here in the top bit. The memcpy avoids reading a double through a pointer of another
// type.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

// Limits x to 1.25 either way before taking the sample, so that even an infinity, as read from
// -1e400, becomes -1.25 and gives a finite sample.
int32_t RuleSample(double x) {
    if (std::fabs(x) > 1.25) x = x > 0 ? 1.25 : -1.25;
    return arbgen::SampleOf(x);
}

// Takes n values from rng, one for each digit, so a changed length shifts everything generated
// afterwards. With n = 0 the result is empty, which the free-form case below relies on.
std::string Digits(std::mt19937_64& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char('0' + rng() % 10));
    return s;
}

// Many number texts of the forms users write and of the awkward ones: fixed and
// exponent forms, 17 and more significant digits, long digit strings, leading zeros,
// signs, and values at and around the clamp.
std::vector<std::string> GeneratedNumbers(size_t count) {
    // A fixed seed, so that a failing text comes up again on the next run of the same build.
    std::mt19937_64 rng(20260422);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The hand-picked texts come first and are returned whatever count is. They sit where rounding
    // is delicate: 2.4703282292062327e-324 is about half the least subnormal, 9007199254740993 is
    // the first whole number a double cannot hold, and 1e22 is the last power of ten that is
    // exact, 1e23 the first that is not.
    std::vector<std::string> out = {
        "1.25",
        "-1.25",
        "1.2500000000000001",
        "-1.2500000000000001",
        "1.25000000000000000001",
        "1.2499999999999999999",
        "125e-2",
        "0.0125e2",
        "+1.25",
        "1.250000000000000222",
        "000000.5",
        "-0000",
        "-0.0",
        "0",
        "0e99999999999",
        "0.000000000000000000000000123",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "1e-400",
        "-1e400",
        "1e309",
        "858993458.4e-9",
        "9007199254740993e-16",
        "9007199254740992e-16",
        "1e22",
        "1e23",
        "123456789012345678901234567890e-30",
        "0.1",
        "0.2",
        "0.3",
        "1.",
        ".5",
        "-.5",
        "5.e-1",
        "1E0",
        "1e+0",
        "1e-0",
        "1e00000000000000000000000000001",
    };
    char buf[128];
    while (out.size() < count) {
        switch (rng() % 6) {
            case 0:
                std::snprintf(buf, sizeof buf, "%.7f", unit(rng));
                out.push_back(buf);
                break;
            case 1:
                // The factor 1.3 carries some values past the clamp at 1.25. Seventeen significant
                // digits are enough to name one double exactly.
                std::snprintf(buf, sizeof buf, "%.17g", unit(rng) * 1.3);
                out.push_back(buf);
                break;
            case 2: {
                // From 0 to 25 digits after the point, so from a bare "3e-07" to far more digits
                // than a double holds.
                int prec = int(rng() % 26);
                // Powers from -30 to 5. The remainder is cast to int before the subtraction; left
                // unsigned, 2 - 30 would wrap round to a huge number.
                double mag = std::pow(10.0, double(int(rng() % 36) - 30));
                std::snprintf(buf, sizeof buf, "%.*e", prec, unit(rng) * mag);
                out.push_back(buf);
                break;
            }
            case 3: {  // free-form digit strings
                std::string s = (rng() % 3 == 0) ? "-" : (rng() % 5 == 0 ? "+" : "");
                s += Digits(rng, int(rng() % 4));
                s += "." + Digits(rng, int(rng() % 41));
                // Both digit strings can come out empty, leaving only "." or "-.". Such a word is
                // no number and would end the data there, so a digit is added: "-." becomes "-.7".
                if (s.find_first_of("0123456789") == std::string::npos) s += "7";
                // Exponents from -30 to 30, on about half of the texts; positive ones carry no
                // plus sign.
                if (rng() % 2) s += (rng() % 2 ? "e" : "E") + std::to_string(int(rng() % 61) - 30);
                out.push_back(s);
                break;
            }
            case 4: {  // around the clamp, to the last bits
                // 2.220446049250313e-16 is 2 to the power -52, the distance between neighbouring
                // doubles from 1 to 2. The factor runs from -4 to 4, which gives 1.25 itself and
                // its four nearest neighbours on each side.
                double v = 1.25 + double(int(rng() % 9) - 4) * 2.220446049250313e-16;
                // Between 16 and 20 significant digits: 16 may not tell two neighbours apart, 17
                // and more do.
                std::snprintf(buf, sizeof buf, "%.*g", 16 + int(rng() % 5), rng() % 2 ? v : -v);
                out.push_back(buf);
                break;
            }
            default: {  // long mantissas, either side of the kept-text limit
                int n = 400 + int(rng() % 400);
                // Between 400 and 799 digits after the point. In half of the cases the leading "0"
                // is then cut off and one to three digits put in its place, with an exponent from
                // 0 to -4: "0.52..." can become "38.52...e-2".
                std::string s = "0." + Digits(rng, n);
                if (rng() % 2)
                    s = Digits(rng, 1 + int(rng() % 3)) + s.substr(1) + "e-" +
                        std::to_string(rng() % 5);
                out.push_back(s);
                break;
            }
        }
    }
    return out;
}

// Joins all texts into one file and reads it back under several buffer sizes. Each value must have
// the very bits strtod gives for its own text, so a wrong last digit or a lost sign of zero shows.
TEST(NumberScanner, EveryValueIsStrtodsDoubleAndItsSample) {
    std::vector<std::string> numbers = GeneratedNumbers(200000);
    static const char* const kSeparators[] = {" ", "\n", "\r\n", "\t", "  \n\n", "\f\v"};
    std::string text;
    // The last number gets a separator too. Without one it would touch the end of the file and not
    // be taken, and the scan would end in kLast instead of kNone.
    for (size_t i = 0; i < numbers.size(); ++i) text += numbers[i] + kSeparators[i % 6];
    // The default buffer, one so small that tokens straddle every refill, and one that
    // makes the batch reader move its window often.
    struct Reader {
        // The 300 bytes used for the batch reader are fewer than the 400 or more digits of the
        // long mantissas, so those tokens cannot lie in the buffer whole.
        size_t bufSize;
        Way way;
    } readers[] = {
        {256 * 1024, Way::kNext},
        {7, Way::kNext},
        {256 * 1024, Way::kBatch},
        {300, Way::kBatch},
    };
    for (const Reader& reader : readers) {
        size_t bufSize = reader.bufSize;
        SCOPED_TRACE(reader.way == Way::kNext ? "one at a time" : "in batches");
        Scanned s = ScanAll(text, bufSize, reader.way);
        ASSERT_EQ(s.last, NumberScanner::kNone);
        // Must hold before the loop below, which uses one index for both lists. A single text
        // split in two or dropped would also shift every later pair.
        ASSERT_EQ(s.taken.size(), numbers.size()) << "buffer " << bufSize;
        // Stops after ten mismatches; one systematic error could otherwise report up to 200000
        // lines.
        int bad = 0;
        for (size_t i = 0; i < numbers.size() && bad < 10; ++i) {
            double want = std::strtod(numbers[i].c_str(), nullptr);
            if (Bits(s.taken[i]) != Bits(want) || RuleSample(s.taken[i]) != RuleSample(want)) {
                ++bad;
                ADD_FAILURE() << numbers[i] << ": read " << s.taken[i] << ", strtod " << want;
            }
        }
    }
}

TEST(NumberScanner, TokensOfAnyLength) {
    std::mt19937_64 rng(7);
    // Mantissa and exponent are extreme but cancel out: in the second text 0.125 times ten to the
    // -5000 meets ten to the 5001 and gives 1.25. A reader that scaled either part alone would
    // arrive at zero or infinity. Most of these tokens are also longer than the 4096-byte buffer
    // used below.
    std::vector<std::string> numbers = {
        "1" + std::string(3000, '0') + ".5e-3000",
        "0." + std::string(5000, '0') + "125e5001",
        "-0." + Digits(rng, 100000),
        "1.2500000000000000" + std::string(20000, '0') + "1",
        "1.25" + std::string(20000, '0'),
        std::string(20000, '0') + "0.75",
        "0." + std::string(100000, '0'),
    };
    std::string text;
    for (const std::string& n : numbers) text += n + "\n";
    Scanned s = ScanAll(text, 4096);
    ASSERT_EQ(s.taken.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        double want = std::strtod(numbers[i].c_str(), nullptr);
        EXPECT_EQ(Bits(s.taken[i]), Bits(want)) << "number " << i;
    }
}

TEST(NumberScanner, WhereTheDataEnd) {
    const double inf = HUGE_VAL;
    // A number stops at the first character that cannot continue it. A sign or a point there
    // begins the next number without any blank, so 5.5.5 gives 5.5 and 0.5, and 1-2 gives 1 and
    // -2. Any other character there ends the data, but the number before it still counts: 1.5abc
    // gives 1.5.
    struct Case {
        const char* text;
        std::vector<double> taken;
    } cases[] = {
        {"1 2 3", {1, 2}},  // the last number reaches the end of the file: not taken
        {"1 2 3\n", {1, 2, 3}},
        {"1\r\n2\r\n", {1, 2}},
        {"", {}},
        {"  \r\n\t", {}},
        {"0.5 abc 0.7 ", {0.5}},
        {"0.5 nan 1 ", {0.5}},
        {"inf 1 ", {}},
        {"-infinity 1 ", {}},
        {"1.5abc 2 ", {1.5}},
        {"1,2 3 ", {1}},
        {"1e 2 ", {1}},
        {"1e+ 2 ", {1}},
        {"1 2e", {1}},  // the end of the file inside an exponent: unfinished, not taken
        {"1 2e+", {1}},
        {"1 2E-", {1}},
        {"1-2 ", {1, -2}},
        {"+.5 -.5 5. ", {0.5, -0.5, 5}},
        {"5.5.5 -1.-5 +5.+5 ", {5.5, 0.5, -1, -5, 5, 5}},
        {"1.12345678 -2.123456789 ", {1.12345678, -2.123456789}},
        {"-0.0000000 +0. 00.5 ", {-0.0, 0, 0.5}},
        {". 1 ", {}},
        {"- 1 ", {}},
        {"0x10 ", {0}},
        {"1e400 -1e400 1e-400 ", {inf, -inf, 0}},
        {"12345678901234567890 1 ", {12345678901234567890.0, 1}},
        {"0.5 \x1a 1 ", {0.5}},
        {"0.5\x01 1 ", {0.5}},
        {"\x1a", {}},
    };
    // Each case alone, and behind 100 ordinary numbers, where the batch reader meets it
    // in its fast loop rather than at the end of the file.
    std::string lead;
    // Every line ends in a line feed, so the case that follows starts on a fresh line and its
    // first token is not glued to the last of these numbers.
    for (int i = 0; i < 100; ++i) lead += "-0.1234567\n";
    for (const Case& c : cases) {
        for (Way way : {Way::kNext, Way::kBatch}) {
            Scanned s = ScanAll(c.text, 256 * 1024, way);
            // Compares with ==, under which -0.0 equals 0; the sign of zero is covered by the bit
            // comparison with strtod above.
            EXPECT_EQ(s.taken, c.taken) << '"' << c.text << '"';
            EXPECT_NE(s.last, NumberScanner::kNumber);

            s = ScanAll(lead + c.text, 256 * 1024, way);
            // An ASSERT, because with fewer than 100 numbers the begin() + 100 below would point
            // past the end of the vector.
            ASSERT_EQ(s.taken.size(), 100 + c.taken.size()) << '"' << c.text << '"';
            EXPECT_EQ(std::vector<double>(s.taken.begin() + 100, s.taken.end()), c.taken)
                << "behind others: \"" << c.text << '"';
        }
    }
    // kLast means that the input ended inside a number, which is then left out; kNone means that
    // the data ended otherwise, here at a word.
    EXPECT_EQ(ScanAll("1 2 3").last, NumberScanner::kLast);
    EXPECT_EQ(ScanAll("1 2 3", 256 * 1024, Way::kBatch).last, NumberScanner::kLast);
    EXPECT_EQ(ScanAll("1 x").last, NumberScanner::kNone);
}

// Lines that start with '#' or '%' (after blanks) are skipped; any other word that is not
// a number ends the data and is reported with its line. Each case alone and behind 100
// ordinary lines (where the batch reader meets it in its fast loop), with a buffer that
// splits every token and with the normal one.
TEST(NumberScanner, CommentLinesAndTheWordThatEndsTheData) {
    struct Case {
        std::string text;
        std::vector<double> taken;
        std::string word;  // empty: the data end with the input
        int64_t line;
    } cases[] = {
        {"# sine test\n0.5\n-0.5\n", {0.5, -0.5}, "", 0},
        {"% Octave\r\n%no blank\r\n1\r\n", {1}, "", 0},
        {"  \t# indented\n1\n", {1}, "", 0},
        {"1\n# 2 3 in a comment\n4\n#\n", {1, 4}, "", 0},
        {"1\n# a last line without its end", {1}, "", 0},
        {"1 # not at the start of its line\n2\n", {1}, "#", 1},
        {"1\n2\nabc def\n3\n", {1, 2}, "abc", 3},
        {"1\r\n\r\n+x\r\n", {1}, "+x", 3},
        {"0.5\n-\n", {0.5}, "-", 2},
        {"1\n\x01\x7fzz\n", {1}, "??zz", 2},
        {"1\n" + std::string(50, 'w') + "\n", {1}, std::string(40, 'w'), 2},
        {"1 2 3", {1, 2}, "", 0},  // the input ends in a number: no word
        // Old Mac files end their lines with a carriage return alone.
        {"# header\r0.5\r-0.5\r", {0.5, -0.5}, "", 0},
        {"1\r% 2\r3\rabc\r4\r", {1, 3}, "abc", 4},
        {"1\r\n2\r\r\nx\n", {1, 2}, "x", 4},
        {"1\n\r2\n\rx", {1, 2}, "x", 5},  // a line feed, then a carriage return alone
    };
    std::string lead;
    for (int i = 0; i < 100; ++i) lead += "-0.1234567\n";
    for (const Case& c : cases) {
        // Used as a number below: behind * 100 is both how many values and how many lines the lead
        // adds, as it holds one number to a line.
        for (int behind : {0, 1}) {
            for (size_t bufSize : {size_t(7), size_t(256 * 1024)}) {
                for (Way way : {Way::kNext, Way::kBatch}) {
                    std::string text = (behind ? lead : "") + c.text;
                    TempDir dir;
                    std::unique_ptr<platform::File> f = TextFile(dir, text);
                    std::vector<double> taken;
                    std::string word;
                    int64_t line = 0;
                    bool hasWord;
                    {
                        NumberScanner scan(f.get(), bufSize);
                        std::vector<double> xs(1001);
                        NumberScanner::Result last;
                        do {
                            // Stays 0 when Next ends the data, so that the insert below adds
                            // nothing for that call.
                            int n = 0;
                            if (way == Way::kBatch) {
                                n = scan.Batch(xs.data(), 1000, &last);
                            } else if ((last = scan.Next(&xs[0])) == NumberScanner::kNumber) {
                                n = 1;
                            }
                            taken.insert(taken.end(), xs.begin(), xs.begin() + n);
                        } while (last == NumberScanner::kNumber);
                        // Asked once the loop is over, since the word is known only when the data
                        // have ended, and inside the block, while the scanner still exists.
                        hasWord = scan.DataEndWord(&word, &line);
                    }
                    std::string at = "\"" + c.text + "\" behind " + std::to_string(behind * 100) +
                                     ", buffer " + std::to_string(bufSize) +
                                     (way == Way::kBatch ? ", batch" : ", next");
                    ASSERT_EQ(taken.size(), behind * 100 + c.taken.size()) << at;
                    EXPECT_EQ(std::vector<double>(taken.begin() + behind * 100, taken.end()),
                              c.taken)
                        << at;
                    EXPECT_EQ(hasWord, !c.word.empty()) << at;
                    if (hasWord) {
                        EXPECT_EQ(word, c.word) << at;
                        EXPECT_EQ(line, c.line + behind * 100) << at;
                    }
                }
            }
        }
    }
}

#ifndef _WIN32  // a directory opens as a stream only on POSIX systems
TEST(NumberScanner, ReadErrorIsReported) {
    std::unique_ptr<platform::File> f;  // a directory: every read fails
    // Opening the directory succeeds and only reading it fails, so the error reaches the scanner
    // itself and not the code that opens files.
    ASSERT_TRUE(platform::GetEnv()->Open("/", platform::OpenMode::Read, &f).ok());
    NumberScanner scan(f.get());
    double x;
    EXPECT_EQ(scan.Next(&x), NumberScanner::kError);
    // The second call shows that the error persists and does not turn into an ordinary end of the
    // data.
    EXPECT_EQ(scan.Next(&x), NumberScanner::kError);
}
#endif

// Full scale, 1.25, maps to 1073741823, so 1.0 is worth 858993458.4. The result is rounded to the
// nearest integer, not cut off: 1e-9 gives 0.86 and so 1, 5e-10 gives 0.43 and so 0. Negative
// values mirror the positive ones.
TEST(Arbgen, SampleRule) {
    struct Case {
        double x;
        int32_t s;
    } cases[] = {
        {1.25, 1073741823}, {0.5, 429496729},     {0.0, 0},    {-0.0, 0},
        {-0.5, -429496729}, {-1.25, -1073741823}, {1e-9, 1},   {-1e-9, -1},
        {1.0, 858993458},   {5e-10, 0},           {-5e-10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(arbgen::SampleOf(c.x), c.s) << c.x;
}

// Returns what body prints to stdout. The parameter is a plain function pointer, which only a
// lambda without captures converts to; that is why the tests below keep the data they share with
// their lambdas in static variables.
std::string Captured(void (*body)()) {
    testing::internal::CaptureStdout();
    body();
    // Pushes what stdio still holds in its buffer into the capture before it is read back.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(Arbgen, HeaderSumAndItsTrace) {
    static const uint8_t bytes[] = {0x04, 0x00, 0x13, 0xFF};
    arbgen::ResetOptions();
    // The sum is an exclusive or of the start value and every byte; with length 0 the start value
    // comes back unchanged.
    EXPECT_EQ(arbgen::HeaderSum(0xB1, bytes, 4), 0xB1 ^ 0x04 ^ 0x13 ^ 0xFF);
    EXPECT_EQ(arbgen::HeaderSum(0xB1, bytes, 0), 0xB1);
    // Flag 8 turns on the trace: each line shows the sum so far and the byte about to enter it,
    // and the last line the result. B1 with 04 gives B5, 00 leaves it, 13 gives A6 and FF gives
    // 59.
    arbgen::testFlags = 8;
    std::string out = Captured([] { arbgen::HeaderSum(0xB1, bytes, 4); });
    EXPECT_EQ(out, "\nB1 04\nB5 00\nB5 13\nA6 FF\n59");
    // The options are globals shared by all tests here, so the trace flag must not stay set.
    arbgen::ResetOptions();
}

// The date packs the years since 1980, the month and the day into 7, 4 and 5 bits; the time packs
// hours, minutes and half seconds into 5, 6 and 5. For 3 April 1998, 18 * 512 + 4 * 32 + 3 is
// 0x2483. Second 60 is stored as 29, the same step as second 59.
TEST(Arbgen, DosPackedDateAndTime) {
    struct Case {
        int year, mon, day, hour, min, sec;
        uint16_t date, time;
    } cases[] = {
        {1998, 4, 3, 14, 5, 9, 0x2483, 0x70A4},
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {1975, 6, 6, 6, 6, 6, 0x0021, 0x0000},  // before DOS's epoch: its first day
        {2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
        {2150, 1, 1, 1, 1, 1, 0xFF9F, 0xBF7D},     // beyond its last: the last second
        {2030, 7, 15, 8, 30, 60, 0x64EF, 0x43DD},  // a leap second stays in range
    };
    for (const Case& c : cases) {
        // Fields not set here are zero. A tm counts years from 1900 and months from 0, hence the
        // two subtractions.
        std::tm t{};
        t.tm_year = c.year - 1900, t.tm_mon = c.mon - 1, t.tm_mday = c.day;
        t.tm_hour = c.hour, t.tm_min = c.min, t.tm_sec = c.sec;
        uint16_t d, tt;
        arbgen::DosPack(t, &d, &tt);
        EXPECT_EQ(d, c.date) << c.year;
        EXPECT_EQ(tt, c.time) << c.year;
    }
}

TEST(Arbgen, StampFromTheInputFile) {
    TempDir dir;
    std::string path = dir / "In.txt";
    e2e::WriteFile(path, "1\n");
    // Set after the file is written, since writing would replace the time with the current one.
    SetMtime(path, 1998, 4, 3, 14, 5, 9);
    CaptureHeader cap;
    arbgen::StampHeader(cap, (dir / "IN.TXT").c_str());  // looked up without regard to case
    EXPECT_EQ(cap.hour, 14);
    EXPECT_EQ(cap.min, 5);
    EXPECT_EQ(cap.sec, 8);  // DOS keeps seconds in steps of two
    EXPECT_EQ(cap.day, 3);
    EXPECT_EQ(cap.month, 4);
    EXPECT_EQ(cap.year, 98);
    EXPECT_EQ(cap.dosDate, 0x2483);
    EXPECT_EQ(cap.dosTime, 0x70A4);

    SetMtime(path, 2030, 1, 2, 3, 4, 6);
    arbgen::StampHeader(cap, path.c_str());
    // The year counts from 1900 and is not cut to two digits, so 2030 is stored as 130.
    EXPECT_EQ(cap.year, 130);
}

TEST(Arbgen, StampFromTheClock) {
    CaptureHeader cap;
    // Filled with a value other than zero, so that the zeros expected below prove that stamping
    // from the clock clears both fields.
    cap.dosDate = cap.dosTime = 0x1234;
    // The clock runs on between this reading and the one inside StampHeader, so only the year and
    // the month are compared, not the finer fields.
    std::time_t before = std::time(nullptr);
    arbgen::StampHeader(cap, nullptr);
    std::tm now = platform::LocalTime(before);
    EXPECT_EQ(cap.year, uint8_t(now.tm_year));
    EXPECT_EQ(cap.month, now.tm_mon + 1);
    EXPECT_EQ(cap.dosDate, 0);
    EXPECT_EQ(cap.dosTime, 0);
}

TEST(Arbgen, HeaderSummary) {
    static CaptureHeader cap;
    cap.lenKpts = 6;
    cap.baseIdx = 0;
    // The summary prints 19 minus this code and divides the top rate by two to that power: 16
    // gives 3, so 256 kHz / 8.
    cap.rateCode = 16;
    cap.rangeCh1 = 0;
    cap.rangeCh2 = -10;
    // The year 130 stands for 2030 and is printed as its last two digits, in the order month, day,
    // year.
    cap.sec = 9, cap.min = 5, cap.hour = 14, cap.day = 3, cap.month = 4, cap.year = 130;
    std::string out = Captured([] {
        uint8_t image[arbgen::kImageLen];
        arbgen::BuildImage(cap, image);
        arbgen::ShowHeader(image, cap);
    });
    EXPECT_EQ(out,
              "\n\nDX462 Cap/Arb File"
              "\nLength = 6k points"
              "\nBase Frequency = 0 (100 kHz)"
              "\nSampling Frequency = 3 (256 kHz / 8)"
              "\nDate = 04/03/30"
              "\nTime = 14:05:09"
              "\nChannel 1 input range = +0 dBV"
              "\nChannel 2 input range = -10 dBV");

    // The other fields keep their values from above. The top rate is 2.56 times the base, so 102.4
    // kHz gives 262.1 kHz, and code 19 gives step 0, printed with no divisor.
    cap.baseIdx = 1;
    cap.rateCode = 19;
    cap.rangeCh1 = 34;
    out = Captured([] {
        uint8_t image[arbgen::kImageLen];
        arbgen::BuildImage(cap, image);
        arbgen::ShowHeader(image, cap);
    });
    // The line feeds on both sides make each search match a whole line, so an extra divisor after
    // the rate would fail it.
    EXPECT_NE(out.find("\nBase Frequency = 1 (102.4 kHz)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSampling Frequency = 0 (262.1 kHz)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nChannel 1 input range = +34 dBV\n"), std::string::npos) << out;

    // The step becomes 19 + 32768 = 32787, too large for 16 bits, and two to that power is beyond
    // a double, so the divisor prints as inf.
    cap.rateCode = -32768;  // a damaged header prints, without overflow
    out = Captured([] {
        uint8_t image[arbgen::kImageLen];
        arbgen::BuildImage(cap, image);
        arbgen::ShowHeader(image, cap);
    });
    EXPECT_NE(out.find("\nSampling Frequency = 32787 (262.1 kHz / inf)\n"), std::string::npos)
        << out;
}

TEST(Arbgen, HeaderImage) {
    CaptureHeader cap;
    cap.lenKpts = 4;
    uint8_t image[arbgen::kImageLen];
    arbgen::BuildImage(cap, image);
    // Compared by length, 21 bytes, because the image is raw bytes and the text in it is followed
    // directly by binary fields.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image), 21),
              std::string("DX462 Cap/Arb File\x1av1"));
    EXPECT_EQ(image[21], 1);
    EXPECT_EQ(image[22], 0);
    EXPECT_EQ(image[23], 24);
    // The or of the three bytes is zero only if each of them is.
    EXPECT_EQ(image[24] | image[25] | image[26], 0);
    EXPECT_EQ(image[27], 4);
}

// Lengths and input ranges are raised to the next even number, upwards even below zero: -3 becomes
// -2 and -51 becomes -50. A warning is due only when the value was raised. The cases also show
// that the letter may be of either case, that a blank or plus sign may precede the number, that it
// ends at the first other character, and that a missing one counts as 0.
TEST(Arbgen, SwitchAdjustments) {
    struct Case {
        const char* token;
        int16_t* option;
        int16_t value;
        const char* warning;
    } cases[] = {
        {"/L5", &arbgen::optLength, 6, "\nWARNING: adjusting length up to next page boundary"},
        {"-l8", &arbgen::optLength, 8, ""},
        {"/L-3", &arbgen::optLength, -2, "\nWARNING: adjusting length up to next page boundary"},
        // Beyond 16 bits the value saturates rather than wrapping round to a small length;
        // the largest length, odd, has no even length above it and goes down, unannounced.
        {"/L70000", &arbgen::optLength, 32766, ""},
        {"/L32767", &arbgen::optLength, 32766, ""},
        {"/L32766", &arbgen::optLength, 32766, ""},
        {"/L32765", &arbgen::optLength, 32766,
         "\nWARNING: adjusting length up to next page boundary"},
        {"/X-51", &arbgen::optRange1, -50, "\nWARNING: adjusting Ch1 input range up to next step"},
        {"/x33", &arbgen::optRange1, 34, "\nWARNING: adjusting Ch1 input range up to next step"},
        {"/Y-10", &arbgen::optRange2, -10, ""},
        {"/y 7", &arbgen::optRange2, 8, "\nWARNING: adjusting Ch2 input range up to next step"},
        {"/B1", &arbgen::optBase, 1, ""},
        {"/S19", &arbgen::optRate, 19, ""},
        {"/s+3", &arbgen::optRate, 3, ""},
        {"/T", &arbgen::optStamp, 0, ""},
        {"/t1", &arbgen::optStamp, 1, ""},
        {"/D12x", &arbgen::testFlags, 12, ""},
        {"/P100", &arbgen::printEvery, 100, ""},
        {"/q1", &arbgen::inspect, 1, ""},
    };
    for (const Case& c : cases) {
        // Starts every case from the defaults, so that a value set by an earlier switch cannot
        // pass for the result of this one.
        arbgen::ResetOptions();
        static const char* token;
        static int16_t result;
        token = c.token;
        std::string out = Captured([] { result = arbgen::DoSwitch(token); });
        EXPECT_EQ(result, 0) << c.token;
        EXPECT_EQ(*c.option, c.value) << c.token;
        EXPECT_EQ(out, c.warning) << c.token;
    }
    arbgen::ResetOptions();
    // The default is 100 times the factor 0.006135923150390625 by which the number after /F is
    // multiplied, so /F50 gives half of it.
    EXPECT_DOUBLE_EQ(arbgen::binFreq, 0.6135923150390625);
    arbgen::DoSwitch("/F50");
    EXPECT_DOUBLE_EQ(arbgen::binFreq, 50 * 0.006135923150390625);
    arbgen::ResetOptions();
}

TEST(Arbgen, RangeFailureEndsTheProgram) {
    arbgen::ResetOptions();
    arbgen::stage = " on command line.";
    // EXPECT_EXIT runs the switch in a child process, so the exit does not end the test program.
    // The empty pattern accepts any error text; only the exit code 1 counts. An odd 33 is raised
    // to 34 above and accepted, whereas 35 is refused.
    EXPECT_EXIT(arbgen::DoSwitch("/X35"), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(arbgen::DoSwitch("/B2"), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(arbgen::DoSwitch("/S-1"), testing::ExitedWithCode(1), "");
    arbgen::ResetOptions();
}

}  // namespace
