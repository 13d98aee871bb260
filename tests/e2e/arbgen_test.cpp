// ARBGEN end to end: the files it writes (header, samples, padding, end byte, checksum),
// its console texts, switches from the ini file and the command line, the bad inputs,
// the batch, the inspection and the self test, and the way through DSKJOIN and back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "needs.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::SetMtime;
using e2e::TempDir;
using e2e::WriteFile;

// Opens the console output of a run that reaches its switches. It is a std::string so that the
// expected texts below can be built with + from string literals.
const std::string kParsing = "\n\nParsing command line";

// s begins with prefix (shown in full when it does not).
void ExpectStart(const std::string& s, const std::string& prefix) {
    // substr cuts at the end of s, so output shorter than the prefix fails the comparison and is
    // shown, instead of throwing.
    EXPECT_EQ(s.substr(0, prefix.size()), prefix);
}

// The tests pass file names relative to dir, so a run sees the files that the test wrote there.
// program is replaced by the path from CopyProgram when an ini file is needed.
RunResult Arbgen(const std::vector<std::string>& args, const TempDir& dir,
                 const std::string& program = "arbgen") {
    return e2e::Run(program, args, dir.path());
}

// A copy of the program in dir, so that an ini file can sit beside it.
std::string CopyProgram(const TempDir& dir) {
    std::string to = dir / "arbgen";
    // The single quotes keep a path with spaces in one piece for the shell; a path that itself
    // holds a single quote would break the command.
    std::string cmd = "cp '" + e2e::ProgramPath("arbgen") + "' '" + to + "'";
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed copy is recorded
    // here and the run that follows fails as well.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return to;
}

// Reads four bytes, lowest first, starting with the highest one so that each shift makes room for
// the next. The uint8_t cast stops a byte of 0x80 or more from spreading its sign over the upper
// bits. Nothing checks the range: at + 3 must lie inside s.
int32_t Le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return int32_t(v);
}
// Signed, because the input ranges in the header can be negative: the bytes CE FF give 0xFFCE,
// which is -50. Callers that want a bit pattern, such as a DOS date, cast the result back to
// uint16_t.
int16_t Le16(const std::string& s, size_t at) {
    return int16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}

// XOR over count bytes, starting from 0xB1, so a block of zeros gives 0xB1 and not 0. Flipping one
// bit in the block flips the same bit of the result, which the test of a damaged header relies on.
uint8_t Sum(const std::string& s, size_t from, size_t count) {
    uint8_t sum = 0xB1;
    for (size_t i = from; i < from + count; ++i) sum = uint8_t(sum ^ uint8_t(s[i]));
    return sum;
}

int32_t Sample(double x) {
    if (std::fabs(x) > 1.25) x = x > 0 ? 1.25 : -1.25;
    // Zero takes the second branch: 0 - 0.5 truncates to 0, so it needs no case of its own.
    double s = x > 0 ? x * 858993458.4 + 0.5 : x * 858993458.4 - 0.5;
    return int32_t(s);
}

// count numbers in [-1, 1], one a line with 7 decimals; their values in *values.
std::string Column(int count, std::vector<double>* values = nullptr) {
    std::string text;
    char buf[32];
    for (int i = 0; i < count; ++i) {
        // Runs from -0.987654321 at i = 0 through 0 at i = 1000 to +0.987654321 at i = 2000, then
        // starts again. The peak stays below the 1.25 clamp and is large enough that no scaling
        // warning appears in the tests that compare the whole text.
        double v = double(i % 2001 - 1000) / 1000.0 * 0.987654321;
        std::snprintf(buf, sizeof buf, "%.7f\n", v);
        text += buf;
        // The value is read back from the printed text and not taken from v: the program sees just
        // the 7 decimals, and the lost digits could change a sample by several units.
        if (values) values->push_back(std::strtod(buf, nullptr));
    }
    return text;
}

// Checks the layout of a complete output file and returns its samples.
std::vector<int32_t> CheckedSamples(const std::string& file) {
    std::vector<int32_t> samples;
    EXPECT_GE(file.size(), 53u);
    // The smallest complete file is a 52-byte header and the end byte. A shorter one returns an
    // empty vector here, because the reads below would run past its end; callers then fail on the
    // sample count.
    if (file.size() < 53) return samples;
    // The explicit length of 23 is needed because the signature ends in a zero byte, which would
    // otherwise end the literal one byte early.
    EXPECT_EQ(file.substr(0, 23), std::string("DX462 Cap/Arb File\x1Av1\x01\x00", 23));
    // The 24 is the length of the header block that follows at offset 27. The block ends at offset
    // 50, so its checksum is at 51 and the samples start at 52.
    EXPECT_EQ(Le32(file, 23), 24);
    EXPECT_EQ(uint8_t(file[51]), Sum(file, 27, 24)) << "header checksum";
    EXPECT_EQ(uint8_t(file.back()), 0xBA) << "end byte";
    EXPECT_EQ((file.size() - 53) % 4, 0u);
    // The strict comparison leaves the end byte out: in a file of 57 bytes, at = 52 is read since
    // 56 < 57, and at = 56 is not.
    for (size_t at = 52; at + 4 < file.size(); at += 4) samples.push_back(Le32(file, at));
    return samples;
}

// Pins how the sample count in the file and the length in the header are settled separately. The
// data is filled up to the buffer length, or to the next multiple of 1024 if there is more of it,
// while the header keeps the requested length, with 5 raised to 6. For example 5000 values give
// 5120 samples under a header of 4, and 5000 - 4096 = 904 lie beyond the buffer.
TEST(ArbgenConvert, SamplesArePaddedToTheBufferLength) {
    struct Case {
        int count;
        std::vector<std::string> switches;
        size_t samples;
        int16_t lenKpts;
        const char* warning;  // printed before "Processing data points "
        const char* beyond;   // printed after it, for samples the analyser never plays
    } cases[] = {
        {1000, {}, 4096, 4, "", ""},
        // a multiple of 1024; the header still says 4, so 904 samples are not played
        {5000,
         {},
         5120,
         4,
         "",
         "\nWARNING: 904 samples beyond the buffer length: the analyser plays only the first "
         "4k points"},
        {4096, {}, 4096, 4, "", ""},
        {1000, {"/L5"}, 6144, 6, "\nWARNING: adjusting length up to next page boundary", ""},
        {3000,
         {"/L0"},
         3072,
         0,
         "",
         "\nWARNING: 3000 samples beyond the buffer length: the analyser plays only the first "
         "0k points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TempDir dir;
        std::vector<double> values;
        std::string input = Column(c.count, &values);
        WriteFile(dir / "in.txt", input);
        std::vector<std::string> args = c.switches;
        args.push_back("in.txt");
        args.push_back("out.46c");
        RunResult r = Arbgen(args, dir);
        EXPECT_EQ(r.code, 0);
        // The padding message is expected just where zeros were added; 4096 values fill the buffer
        // exactly and print none.
        bool padded = size_t(c.count) < c.samples;
        std::string head =
            std::string("\n\nParsing command line") + c.warning + "\nProcessing data points " +
            c.beyond + (padded ? "\nPadding output file." : "") +
            "\n\nDX462 Cap/Arb File\nLength = " + std::to_string(c.lenKpts) + "k points\n";
        EXPECT_EQ(r.out.substr(0, head.size()), head);
        std::string tail =
            "\nChannel 2 input range = +0 dBV\nSamples read = " + std::to_string(c.count);
        // The min keeps the start position from wrapping around when the output is shorter than
        // the tail, so the comparison fails with the text shown.
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), tail.size())), tail);

        std::string file = ReadFile(dir / "out.46c");
        // Header, 4 bytes a sample and the end byte: 4096 samples make 52 + 16384 + 1 = 16437
        // bytes.
        EXPECT_EQ(file.size(), 52 + 4 * c.samples + 1);
        EXPECT_EQ(Le16(file, 27), c.lenKpts);
        std::vector<int32_t> samples = CheckedSamples(file);
        ASSERT_EQ(samples.size(), c.samples);
        for (size_t i = 0; i < samples.size(); ++i) {
            int32_t want = i < values.size() ? Sample(values[i]) : 0;
            if (samples[i] != want) {
                ADD_FAILURE() << "sample " << i << ": " << samples[i] << " not " << want;
                // One mismatch is enough to report; a wrong scale would otherwise print thousands
                // of failures.
                break;
            }
        }
        EXPECT_EQ(ReadFile(dir / "in.txt"), input);  // the input is left as it was
    }
}

TEST(ArbgenConvert, ScalingClampingAndTheirWarnings) {
    TempDir dir;
    WriteFile(dir / "in.txt", "1.25\n0.5\n0\n-0.5\n-2\n");
    RunResult r = Arbgen({"in.txt", "out.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    // Of these five values just -2 causes a warning. The 1.25 lies exactly on the clamp and passes
    // unchanged, and the expected text would not match if it warned as well.
    ExpectStart(r.out, kParsing +
                           "\nProcessing data points \nWARNING: Data overrange. Value "
                           "adjusted\nPadding output file.\n\nDX462 Cap/Arb File\n");
    std::vector<int32_t> s = CheckedSamples(ReadFile(dir / "out.46c"));
    ASSERT_EQ(s.size(), 4096u);
    // The sixth entry is the first padding sample, which shows that nothing was taken after the
    // fifth value.
    EXPECT_EQ(std::vector<int32_t>(s.begin(), s.begin() + 6),
              (std::vector<int32_t>{1073741823, 429496729, 0, -429496729, -1073741823, 0}));

    // One warning for each value beyond the clamp; a peak that high is no poor scaling.
    WriteFile(dir / "in.txt", "3 -7 1e999 1.2500001 0.1\n");
    r = Arbgen({"in.txt", "out.46c"}, dir);
    size_t warnings = 0;
    // Stepping at past the start of a match makes the next find look further on; without it the
    // loop would find the same warning for ever.
    for (size_t at = 0; (at = r.out.find("WARNING: Data overrange", at)) != std::string::npos; ++at)
        ++warnings;
    // 3, -7, 1e999 and 1.2500001 each warn. 1e999 overflows to infinity, is clamped like the
    // others and does not end the data.
    EXPECT_EQ(warnings, 4u);
    EXPECT_EQ(r.out.find("Poor data scaling"), std::string::npos);
    s = CheckedSamples(ReadFile(dir / "out.46c"));
    ASSERT_GE(s.size(), 5u);
    EXPECT_EQ(s[0], 1073741823);
    EXPECT_EQ(s[1], -1073741823);
    EXPECT_EQ(s[2], 1073741823);
    EXPECT_EQ(s[3], 1073741823);
    EXPECT_EQ(s[4], 85899346);
}

// Every sample of a large mixed column, in odd and even counts, equals the rule applied to
// the double strtod reads from the same text: fixed and exponent forms, long mantissas,
// signed zeros, values at and beyond the clamp.
TEST(ArbgenConvert, EverySampleFollowsTheRule) {
    // A fixed seed repeats the same engine sequence on each run, so a failing value can be met
    // again. The range goes past 1.25 on both sides so that some of the random values are clamped.
    std::mt19937_64 rng(462);
    std::uniform_real_distribution<double> unit(-1.3, 1.3);
    // The hand-picked values come first, so they are in both runs. 1.2500000000000002 reads as the
    // next double above 1.25, the closest a value can come to the clamp from outside.
    std::vector<std::string> texts = {"1.25",  "-1.25", "1.2500000000000002", "-1.2500000001",
                                      "0",     "-0",    "-0.0",               "+0.5",
                                      "1e400", "-3e2",  "1.25e0",             "0.0000001"};
    char buf[64];
    // Stops at 30001 texts, an odd number; the loop below runs once with all of them and once with
    // 30000.
    while (texts.size() < 30001) {
        switch (rng() % 4) {
            case 0: std::snprintf(buf, sizeof buf, "%.7f", unit(rng)); break;
            case 1: std::snprintf(buf, sizeof buf, "%.17g", unit(rng)); break;
            case 2: std::snprintf(buf, sizeof buf, "%.9e", unit(rng) * 1e-3); break;
            default: std::snprintf(buf, sizeof buf, "%+.3f", unit(rng)); break;
        }
        texts.push_back(buf);
    }
    for (size_t count : {texts.size(), texts.size() - 1}) {
        SCOPED_TRACE(count);
        TempDir dir;
        std::string input;
        // Every third value is followed by a space and CR LF, the others by a bare LF, so both
        // line ends are mixed in one file. The last value is terminated too, since an unterminated
        // one would not be taken.
        for (size_t i = 0; i < count; ++i) input += texts[i] + (i % 3 ? "\n" : " \r\n");
        WriteFile(dir / "in.txt", input);
        ASSERT_EQ(Arbgen({"in.txt", "out.46c"}, dir).code, 0);
        std::vector<int32_t> s = CheckedSamples(ReadFile(dir / "out.46c"));
        // Not an exact count, because the output is also padded; the samples after count are not
        // looked at here.
        ASSERT_GE(s.size(), count);
        for (size_t i = 0; i < count; ++i) {
            int32_t want = Sample(std::strtod(texts[i].c_str(), nullptr));
            if (s[i] != want) {
                ADD_FAILURE() << texts[i] << ": " << s[i] << " not " << want;
                break;
            }
        }
    }
}

// What ends the data and what then counts as weak. A word that is no number stops the reading with
// a warning that gives its line, and a final number with no white space after it is dropped
// without one. The scaling warning looks at the largest magnitude taken, so -0.0625 sets the peak
// in the weak case, and an input without any value has peak 0.
TEST(ArbgenConvert, WeakTextEmptyAndEndlessInputs) {
    struct Case {
        const char* name;
        std::string text;
        size_t taken;
        const char* peak;  // poor-scaling warning text, or null when none
        const char* end;   // the word that ended the data, as its warning says
    } cases[] = {
        {"empty", "", 0, "0.00000", ""},
        {"text", "hello world\r\n1 2 3\r\n", 0, "0.00000", "\nWARNING: data end at line 1: hello"},
        {"weak", "0.05\n-0.0625\n0.01\n", 3, "0.0625000", ""},
        {"stops at text", "0.5\n0.25\nnan\n0.75\n", 2, nullptr,
         "\nWARNING: data end at line 3: nan"},
        {"last unterminated", "0.5\n0.25\n0.75", 2, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.txt", c.text);
        RunResult r = Arbgen({"in.txt", "out.46c"}, dir);
        EXPECT_EQ(r.code, 0);
        // The expected text also fixes the order: first the warning about the word that ended the
        // data, then the one about scaling, then the padding.
        if (c.peak)
            EXPECT_NE(r.out.find(std::string("\nProcessing data points ") + c.end +
                                 "\nWARNING: Poor data scaling. Peak magnitude = " + c.peak +
                                 "\n\nPadding output file."),
                      std::string::npos)
                << r.out;
        else
            EXPECT_EQ(r.out.find("Poor data scaling"), std::string::npos);
        if (*c.end)
            EXPECT_NE(r.out.find(std::string("\nProcessing data points ") + c.end),
                      std::string::npos)
                << r.out;
        else
            EXPECT_EQ(r.out.find("data end"), std::string::npos) << r.out;
        std::vector<int32_t> s = CheckedSamples(ReadFile(dir / "out.46c"));
        ASSERT_EQ(s.size(), 4096u);
        // Counting non-zero samples gives the number of values taken, because padding is zero and
        // none of the inputs above holds a zero. Keep that so when adding a case.
        size_t nonZero = 0;
        for (int32_t v : s) nonZero += v != 0;
        EXPECT_EQ(nonZero, c.taken);
    }

    // One line of 300000 numbers without a line end: all but the last are taken.
    TempDir dir;
    std::string line;
    for (int i = 0; i < 300000; ++i) line += (i % 2 ? "0.5 " : "-0.25\t");
    // Removes the blank after the last 0.5, which leaves that number unterminated. So 299999
    // values are taken, and padding fills up to 293 * 1024 = 300032.
    line.pop_back();
    WriteFile(dir / "long.txt", line);
    RunResult r = Arbgen({"long.txt", "long.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    std::vector<int32_t> s = CheckedSamples(ReadFile(dir / "long.46c"));
    ASSERT_EQ(s.size(), 300032u);
    // The last value taken has an even index and is therefore -0.25; the next slot, where the
    // dropped 0.5 would have been, holds padding.
    EXPECT_EQ(s[299998], Sample(-0.25));
    EXPECT_EQ(s[299999], 0);
}

// Columns as numpy and Octave save them, comment headers included: every value is taken,
// and no word ends the data early. Each writer also saves its doubles in binary, so the
// samples are checked against exactly the values it wrote.
TEST(ArbgenConvert, ColumnsSavedByNumpyAndOctave) {
    struct Writer {
        const char* name;
        const char* check;  // succeeds when the writer is installed
        std::string command;
    } writers[] = {
        {"python3 with numpy", "/usr/bin/python3 -c 'import numpy'",
         "/usr/bin/python3 -c \"import numpy as np; "
         "x = 0.8 * np.sin(2 * np.pi * np.arange(1000) / 50); "
         "np.savetxt('in.txt', x, header='sine test'); x.astype('<f8').tofile('in.f64')\""},
        {"GNU Octave", "command -v octave",
         "octave --no-gui --no-init-file --quiet --eval \""
         "x = 0.8 * sin(2 * pi * (0:999)' / 50); save('-text', 'in.txt', 'x'); "
         "f = fopen('in.f64', 'w'); fwrite(f, x, 'double', 0, 'ieee-le'); fclose(f);\""},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        NEED_OR_SKIP(dxtest::CommandWorks(w.check), w.name);
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        std::string cmd = "cd '" + dir.path() + "' && " + w.command + " >/dev/null 2>&1";
        // The writer's own output is discarded, so the command is shown on failure for running it
        // by hand.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string text = ReadFile(dir / "in.txt");
        // Makes sure that the file really starts with a comment header; without one the test would
        // pass and say nothing about how headers are read.
        ASSERT_EQ(text[0], '#') << "the writer's header: " << text.substr(0, 40);
        std::string raw = ReadFile(dir / "in.f64");
        ASSERT_EQ(raw.size(), 8000u);

        RunResult r = Arbgen({"in.txt", "out.46c"}, dir);
        EXPECT_EQ(r.code, 0);
        // No warning of any kind may appear: 1000 values fit the buffer, the peak is 0.8, and a
        // header word taken for the end of the data would be reported.
        EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nSamples read = 1000"), std::string::npos) << r.out;
        std::vector<int32_t> s = CheckedSamples(ReadFile(dir / "out.46c"));
        ASSERT_EQ(s.size(), 4096u);
        for (size_t i = 0; i < 1000; ++i) {
            double x;
            // Copying the bytes avoids reading a double through a char pointer that may not be
            // aligned for it. The files hold little-endian doubles, so the comparison expects a
            // host of the same byte order.
            std::memcpy(&x, raw.data() + 8 * i, 8);
            if (s[i] != Sample(x)) {
                ADD_FAILURE() << "sample " << i << ": " << s[i] << " not " << Sample(x);
                break;
            }
        }
        EXPECT_EQ(s[1000], 0);
    }
}

// The switches mix / with -, and upper with lower case. Input ranges go in steps of 2 dB and are
// raised, not rounded to the nearer one: -51 becomes -50 and 33 becomes 34, each with its own
// warning.
TEST(ArbgenConvert, HeaderFromSwitchesAndItsSummary) {
    TempDir dir;
    WriteFile(dir / "in.txt", Column(10));
    RunResult r = Arbgen({"/B1", "/s3", "-X-51", "/Y33", "/L2", "in.txt", "out.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(kParsing + "\nWARNING: adjusting Ch1 input range up to next step"
                                    "\nWARNING: adjusting Ch2 input range up to next step"
                                    "\nProcessing data points \nPadding output file."),
              std::string::npos)
        << r.out;
    size_t at = r.out.find("\n\nDX462 Cap/Arb File\n");
    ASSERT_NE(at, std::string::npos);
    std::string summary = r.out.substr(at);
    ExpectStart(summary,
                "\n\nDX462 Cap/Arb File\nLength = 2k points\nBase Frequency = 1 (102.4 kHz)"
                "\nSampling Frequency = 3 (262.1 kHz / 8)\nDate = ");
    EXPECT_NE(summary.find("\nChannel 1 input range = -50 dBV\nChannel 2 input range = +34 dBV"),
              std::string::npos);

    std::string file = ReadFile(dir / "out.46c");
    EXPECT_EQ(Le16(file, 27), 2);
    EXPECT_EQ(Le16(file, 29), 1);
    // The header does not store the switch value itself: /S3 is held as 16, while the summary
    // prints 3 and a divisor of 8.
    EXPECT_EQ(Le16(file, 31), 16);
    EXPECT_EQ(Le16(file, 33), -50);
    EXPECT_EQ(Le16(file, 35), 34);
    EXPECT_EQ(Le16(file, 47), 0);  // stamped from the clock: no DOS date and time
    EXPECT_EQ(Le16(file, 49), 0);
    EXPECT_EQ(CheckedSamples(file).size(), 2048u);
}

// With /T1 the stamp comes from the input's modification time, found here although the name is
// typed in another case. DOS time counts in steps of two seconds, so second 9 is stored as 9 / 2 =
// 4 and comes back as 8. The year byte counts from 1900: 2030 gives 130, shown as 30.
TEST(ArbgenConvert, StampFromTheInputFileDate) {
    struct Case {
        int year;
        const char* date;
        uint8_t yearByte;
    } cases[] = {
        {1998, "\nDate = 04/03/98\nTime = 14:05:08\n", 98},
        {2030, "\nDate = 04/03/30\nTime = 14:05:08\n", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        TempDir dir;
        WriteFile(dir / "In.Txt", Column(5));
        SetMtime(dir / "In.Txt", c.year, 4, 3, 14, 5, 9);
        RunResult r = Arbgen({"/T1", "in.txt", "out.46c"}, dir);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find(c.date), std::string::npos) << r.out;
        std::string file = ReadFile(dir / "out.46c");
        // From offset 37: second, minute and hour at every other byte, then day, month and year at
        // 44, 45 and 46.
        const uint8_t want[] = {8, 0, 5, 0, 14, 0, 0, 3, 4, c.yearByte};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(uint8_t(file[37 + i]), want[i]) << "byte " << i;
        // DOS date: years since 1980 from bit 9, the month from bit 5, the day below. For 3 April
        // 1998 this is (18 << 9) | (4 << 5) | 3 = 9347.
        uint16_t dosDate = uint16_t(((c.year - 1980) << 9) | (4 << 5) | 3);
        EXPECT_EQ(uint16_t(Le16(file, 47)), dosDate);
        // DOS time: the hour from bit 11, the minute from bit 5, and the second halved below.
        // 14:05:09 gives 28672 + 160 + 4 = 28836.
        EXPECT_EQ(uint16_t(Le16(file, 49)), uint16_t((14 << 11) | (5 << 5) | 4));
        CheckedSamples(file);

        // The inspection must print the same date and time from the header alone as the conversion
        // did.
        r = Arbgen({"/Q1", "out.46c"}, dir);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find(c.date), std::string::npos) << r.out;
    }

    // DATEXP reads the stamp and the samples back from the same file.
    TempDir dir;
    WriteFile(dir / "in.txt", "0.5\n-0.25\n");
    SetMtime(dir / "in.txt", 1998, 4, 3, 14, 5, 9);
    ASSERT_EQ(Arbgen({"/T1", "in.txt", "out.46c"}, dir).code, 0);
    ASSERT_EQ(e2e::Run("datexp", {"out.46c", "out.asc"}, dir.path()).code, 0);
    std::string text = ReadFile(dir / "out.asc");
    ExpectStart(text, "Time:    14 : 05 : 08\r\nDate:     4 /  3 / 98\r\nLength:    4 kPts\r\n");
    EXPECT_NE(text.find("dBV\r\n      0.5000000\r\n     -0.2500000\r\n      0.0000000\r\n"),
              std::string::npos)
        << text.substr(0, 400);
}

// CheckedSamples cannot be used on this output, since it expects the end byte and a final
// checksum; size and checksum byte are compared directly.
TEST(ArbgenConvert, NoPaddingTestFlag) {
    TempDir dir;
    WriteFile(dir / "in.txt", Column(1000));
    RunResult r = Arbgen({"/D1", "in.txt", "out.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find("Padding"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 17), "\nProgram Finished");
    std::string file = ReadFile(dir / "out.46c");
    EXPECT_EQ(file.size(), 52u + 4000u);  // no padding, no end byte
    EXPECT_EQ(uint8_t(file[51]), 0xB1);   // the placeholder checksum stays
}

// An odd range is raised to the next step before it is checked, so /X35 first warns, becomes 36
// and then exceeds 34, while the even -52 fails without a warning. The message names the place the
// value came from, command line or ini file.
TEST(ArbgenSwitches, RangeFailuresEndTheProgram) {
    struct Case {
        std::vector<std::string> args;
        const char* ini;  // null: no ini file
        std::string tail;
    } cases[] = {
        {{"in.txt", "out.46c", "/X35"},
         nullptr,
         "\nWARNING: adjusting Ch1 input range up to next step"
         "\nParamRange(inputRng[0],-50,34) Failed on command line."},
        {{"/Y-52", "in.txt", "out.46c"},
         nullptr,
         "\nParamRange(inputRng[1],-50,34) Failed on command line."},
        {{"/B2", "in.txt", "out.46c"},
         nullptr,
         "\nParamRange(BaseFreq,0,1) Failed on command line."},
        {{"/S20", "in.txt", "out.46c"},
         nullptr,
         "\nParamRange(SampleFreq,0,19) Failed on command line."},
        {{"in.txt", "out.46c"},
         "/L8\n/S-1 /L2\n",
         "\nParamRange(SampleFreq,0,19) Failed in ini file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        TempDir dir;
        WriteFile(dir / "in.txt", Column(10));
        std::string program = "arbgen";
        if (c.ini) {
            // The ini file must lie beside the program, so a case that has one runs a private copy
            // and leaves the shared build directory alone.
            program = CopyProgram(dir);
            WriteFile(dir / "arbgen.ini", c.ini);
        }
        RunResult r = Arbgen(c.args, dir, program);
        EXPECT_EQ(r.code, 1);
        ASSERT_GE(r.out.size(), c.tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail);
        EXPECT_FALSE(e2e::Exists(dir / "out.46c"));
    }
}

TEST(ArbgenSwitches, IniFileThenCommandLine) {
    TempDir dir;
    std::string program = CopyProgram(dir);
    // A comment ends its line; a bad switch drops the rest of its line only.
    WriteFile(dir / "arbgen.ini", "/S3 // /S5\r\n/Z /B1\n/x7 /L2\n");
    WriteFile(dir / "in.txt", Column(10));
    RunResult r = Arbgen({"/L6", "in.txt", "out.46c"}, dir, program);
    EXPECT_EQ(r.code, 0);
    std::string ini = e2e::ArgPath(dir / "arbgen.ini");
    // The program prints the path of the ini file in lower case. The cast is needed because
    // tolower is undefined for negative char values.
    for (char& ch : ini) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // The order shows that the ini file is read completely, with its complaints, before the
    // command line is parsed.
    ExpectStart(r.out, "\nParsing " + ini +
                           "\n---Bad switch #Z"
                           "\nWARNING: adjusting Ch1 input range up to next step" +
                           kParsing + "\nProcessing data points ");
    std::string file = ReadFile(dir / "out.46c");
    EXPECT_EQ(Le16(file, 27), 6);   // the command line wins
    EXPECT_EQ(Le16(file, 29), 0);   // /B1 was dropped with the rest of its line
    EXPECT_EQ(Le16(file, 31), 16);  // /S3, and not /S5 behind the comment
    // /x7 was raised to 8, and the line it stands on was still read after the bad switch on the
    // line above.
    EXPECT_EQ(Le16(file, 33), 8);
    EXPECT_EQ(CheckedSamples(file).size(), 6144u);
}

TEST(ArbgenSwitches, HelpShowsTheCurrentValues) {
    TempDir dir;
    // Giving no file name leads to the same help as /?. The Default column shows the values in
    // force after the switches, here 8 and -10, so the expected text depends on these arguments.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/L8", "/X-10", "/?"},
                                                 std::vector<std::string>{"/L8", "/X-10"}}) {
        RunResult r = Arbgen(args, dir);
        EXPECT_EQ(r.code, 1);
        const std::string tail =
            "   Revision 2.10\n\n"
            "This program takes an ascii data file and generates\n"
            "an DX462 Capture/Arb. Source binary data file.\n"
            "The output file may be send \"as is\" to the DX462\n"
            "via GPIB commands.  If you need to load it on the DX462\n"
            "via disks, you must first run the output of this utility\n"
            "through the DSKJOIN.EXE utility (type DSKJOIN.EXE /? for more details)\n"
            "If the output file name is not included then the input\n"
            "file name may contain wildcards (* and ?) and the output\n"
            "file will have the same name with the extension of .46C\n"
            "\n"
            "Usage: ARBGEN inFile [outFile] [options]\n"
            "\n"
            " Switch                   Default\n"
            " /B BaseFreq                 0\n"
            "       0=100kHz, 1=102.4kHz  \n"
            " /L buffer length (kpts)     8\n"
            " /S SampleFreq (n)           0\n"
            "       262kHz / 2^n   \n"
            " /T use current DOS date     0\n"
            " /X ch1 input range (dBV)    -10\n"
            " /Y ch2 input range (dBV)    0\n"
            " /? help\n\n";
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    }
    RunResult r = Arbgen({"a", "b", "c"}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kParsing + "\n---more than 2 file names c");
    r = Arbgen({"/Z", "-?"}, dir);
    EXPECT_EQ(r.code, 1);
    ExpectStart(r.out, kParsing + "\n---Bad switch #Z\n");
}

TEST(ArbgenFiles, BadInputAndOutputNames) {
    TempDir dir;
    std::string input = Column(100);
    WriteFile(dir / "in.txt", input);
    // A directory exists but cannot be read or written as a file, which covers an open that fails
    // for a name that is there.
    mkdir((dir / "adir").c_str(), 0755);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"missing.txt", "out.46c"}, kParsing + "\nin Failed opening input file.\n"},
        {{"adir", "out.46c"}, kParsing + "\nin Failed opening input file.\n"},
        {{"in.txt", "nodir/out.46c"}, kParsing + "\nout Failed opening output file.\n"},
        {{"in.txt", "adir"}, kParsing + "\nout Failed opening output file.\n"},
        {{"in.txt", "IN.TXT"},
         kParsing + "\nOutput file is the input file in.txt: Process aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RunResult r = Arbgen(c.args, dir);
        EXPECT_EQ(r.code, 2);  // a failed conversion
        EXPECT_EQ(r.out, c.out);
        // The input must survive a failed run too, above all when IN.TXT as output leads to in.txt
        // itself: opening that for writing would destroy the data before it was read.
        EXPECT_EQ(ReadFile(dir / "in.txt"), input);
        EXPECT_FALSE(e2e::Exists(dir / "out.46c"));
    }
    // The input is found whatever the case it is typed in.
    RunResult r = Arbgen({"IN.TXT", "out.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(CheckedSamples(ReadFile(dir / "out.46c")).size(), 4096u);
}

// The pattern is matched without regard to case and the outputs land beside their inputs. The
// expected extension is .46c for a.txt but .46C for bMixed.Txt.
TEST(ArbgenFiles, BatchOverAPattern) {
    TempDir dir;
    mkdir((dir / "data").c_str(), 0755);
    WriteFile(dir / "data/a.txt", Column(10));
    WriteFile(dir / "data/bMixed.Txt", Column(2000));
    WriteFile(dir / "data/skip.dat", Column(10));
    RunResult r = Arbgen({"data/*.TXT"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(CheckedSamples(ReadFile(dir / "data/a.46c")).size(), 4096u);
    EXPECT_EQ(CheckedSamples(ReadFile(dir / "data/bMixed.46C")).size(), 4096u);
    EXPECT_FALSE(e2e::Exists(dir / "data/skip.46c"));
    // One summary is printed for each converted file, so the count shows that both were done and
    // skip.dat was not.
    size_t summaries = 0;
    for (size_t at = 0; (at = r.out.find("DX462 Cap/Arb File", at)) != std::string::npos; ++at)
        ++summaries;
    EXPECT_EQ(summaries, 2u);

    r = Arbgen({"data/*.xyz"}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kParsing + "\nError opening input file: Process aborted");

    // A failure ends the batch at once with exit code 1: here the first output is taken
    // by a directory, so the second file is never converted.
    std::remove((dir / "data/a.46c").c_str());
    // mkdir fails where a file of that name exists, so the output of the first batch has to be
    // removed before this.
    mkdir((dir / "data/a.46c").c_str(), 0755);
    // Without this the output of the first batch would still be there, and the check at the end
    // could not tell whether the second file was converted.
    std::remove((dir / "data/bMixed.46C").c_str());
    r = Arbgen({"data/*.txt"}, dir);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, kParsing + "\nout Failed opening output file.\n");
    EXPECT_FALSE(e2e::Exists(dir / "data/bMixed.46C"));
}

TEST(ArbgenInspect, HeaderOfAFile) {
    TempDir dir;
    WriteFile(dir / "in.txt", Column(10));
    ASSERT_EQ(Arbgen({"/S2", "in.txt", "out.46c"}, dir).code, 0);
    std::string file = ReadFile(dir / "out.46c");
    RunResult r = Arbgen({"/Q1", "OUT.46C"}, dir);
    EXPECT_EQ(r.code, 0);
    char sum[8];
    std::snprintf(sum, sizeof sum, "0x%02X", uint8_t(file[51]));
    ExpectStart(r.out, kParsing + "\nDX462 Cap/Arb File\nFile type = 1\nHeader checksum found = " +
                           sum + "\nHeader checksum calced = " + sum +
                           "\n\nDX462 Cap/Arb File\nLength = 4k points\nBase Frequency = 0 "
                           "(100 kHz)\nSampling Frequency = 2 (256 kHz / 4)\n");
    EXPECT_EQ(ReadFile(dir / "out.46c"), file);  // nothing written

    // A damaged header: the two checksums differ.
    std::string bad = file;
    // Offset 30 lies inside the summed block (27 to 50), so flipping bit 0x40 changes the
    // calculated sum by that same bit, while the stored sum at 51 stays as it was.
    bad[30] = char(bad[30] ^ 0x40);
    WriteFile(dir / "bad.46c", bad);
    r = Arbgen({"/Q1", "bad.46c"}, dir);
    // A checksum that differs is reported but is not an error of the run.
    EXPECT_EQ(r.code, 0);
    char calced[40];
    std::snprintf(calced, sizeof calced, "Header checksum calced = 0x%02X",
                  uint8_t(file[51] ^ 0x40));
    EXPECT_NE(r.out.find(calced), std::string::npos) << r.out;

    // Shorter than its header, empty, or missing: a clear message and exit code 1.
    WriteFile(dir / "short.46c", file.substr(0, 40));
    WriteFile(dir / "empty.46c", "");
    // A file that is there but too short is told its size; a missing one fails earlier, as a bad
    // argument, with another text.
    struct Case {
        const char* name;
        std::string out;
    } cases[] = {
        {"short.46c", kParsing + "\nError reading file: short.46c holds 40 bytes, shorter than "
                                 "the 52-byte header"},
        {"empty.46c", kParsing + "\nError reading file: empty.46c holds 0 bytes, shorter than "
                                 "the 52-byte header"},
        {"missing.46c", kParsing + "\nins Failed on command line."},
    };
    for (const Case& c : cases) {
        r = Arbgen({"/Q1", c.name}, dir);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(ArbgenSelfTest, WavesIntoTxtDat) {
    TempDir dir;
    RunResult r = Arbgen({"/D2", "/L2"}, dir);  // no names: the help follows, exit code 1
    EXPECT_EQ(r.code, 1);
    ExpectStart(r.out, kParsing + "\nGenerating sine wave at bin #100\n");
    std::string txt = ReadFile(dir / "txt.dat");
    std::vector<std::string> lines;
    // Splits at CR LF. Text after the last line end would not be collected, so a missing final
    // line end shows up as one line too few.
    for (size_t at = 0, end; (end = txt.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(txt.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2048u);
    char want[40];
    // The picked indexes are the ends and the middle of a kilopoint and both sides of its border:
    // 1024 must repeat the value of 0.
    for (int i : {0, 1, 511, 1023, 1024, 2047}) {
        // The factor is 100, the default bin, times the step of 0.006135923150390625 used for the
        // square wave below. It is slightly less than 2 pi / 1024, so computing it from pi would
        // not give the same 15 digits.
        std::snprintf(want, sizeof want, "%.15g", std::sin((i % 1024 + 0.5) * 0.6135923150390625));
        EXPECT_EQ(lines[size_t(i)], want) << i;
    }
    EXPECT_EQ(lines[0], "0.302005949264321");  // 15 significant digits

    // A square wave at bin 50, two kilopoints, then converted in the same run.
    r = Arbgen({"/D6", "/F50", "/L2", "txt.dat", "sq.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("\nGenerating square wave at bin #50"), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - 17), "\nProgram Finished");
    std::string square;
    std::vector<int32_t> samples;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 1024; ++i) {  // the index starts again every kilopoint
            bool low = std::sin((i + 0.5) * (50 * 0.006135923150390625)) < 0;
            square += low ? "-1\r\n" : "1\r\n";
            // A full-scale 1 becomes 858993458.4 + 0.5, truncated to 858993458. Two whole
            // kilopoints fill the /L2 buffer, so no padding follows these samples.
            samples.push_back(low ? -858993458 : 858993458);
        }
    }
    // Compared with EXPECT_TRUE so that a mismatch does not print two thousand lines; the same
    // holds for the samples below.
    EXPECT_TRUE(ReadFile(dir / "txt.dat") == square);
    EXPECT_TRUE(CheckedSamples(ReadFile(dir / "sq.46c")) == samples);

    // txt.dat cannot be created: the self test's stage, exit code 1, nothing converted.
    TempDir blocked;
    mkdir((blocked / "txt.dat").c_str(), 0755);
    // This input could be converted, so the absence of out.46c shows that the failed self test
    // stopped the run.
    WriteFile(blocked / "in.txt", Column(10));
    r = Arbgen({"/D2", "in.txt", "out.46c"}, blocked);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, kParsing + "\nGenerating sine wave at bin #100"
                                "\nout Failed self test output file (txt.dat).");
    EXPECT_FALSE(e2e::Exists(blocked / "out.46c"));
}

TEST(ArbgenTrace, PrintEveryNthValue) {
    TempDir dir;
    // 0.75 has no line end on purpose: it is printed by the trace, being read, but is not taken as
    // a sample.
    WriteFile(dir / "in.txt", "0.5\n0.25\n-0.125\n1e-1\n0.75");
    RunResult r = Arbgen({"/P2", "in.txt", "out.46c"}, dir);
    EXPECT_EQ(r.code, 0);
    // Indexes 0 and 2, and the last value, read but not taken at index 4.
    EXPECT_NE(r.out.find("\nProcessing data points 0.5\n-0.125\n0.75\n\nPadding"),
              std::string::npos)
        << r.out;

    // A trace and the warning of the same value come in the order the values are read.
    WriteFile(dir / "in.txt", "0.5\n3\n0.25\n");
    r = Arbgen({"/P1", "in.txt", "out.46c"}, dir);
    // The warning begins with a line end and has none after it, which is why the next traced value
    // follows "adjusted" directly.
    EXPECT_NE(r.out.find("\nProcessing data points 0.5\n3\n\nWARNING: Data overrange. Value "
                         "adjusted0.25\n\nPadding"),
              std::string::npos)
        << r.out;
}

// An ARBGEN file goes to the multi-disk form and back byte for byte.
TEST(ArbgenWithDskjoin, SplitAndMergeGiveBackTheFile) {
    TempDir dir;
    // A directory of its own lets the split file carry the same name as the original without
    // overwriting it.
    mkdir((dir / "floppy").c_str(), 0755);
    // 20000 values in a /L32 buffer are padded to 32768 samples, so the way through DSKJOIN
    // includes a long run of zeros.
    WriteFile(dir / "wave.txt", Column(20000));
    ASSERT_EQ(Arbgen({"/L32", "wave.txt", "wave.46c"}, dir).code, 0);
    std::string file = ReadFile(dir / "wave.46c");
    ASSERT_EQ(CheckedSamples(file).size(), 32768u);

    RunResult r = e2e::Run("dskjoin", {"wave.46c", "floppy/wave.46c"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Converting input to a mult-disk format"), std::string::npos) << r.out;
    std::string disk = ReadFile(dir / "floppy/wave.46c");
    // The multi-disk form is a 35-byte block put in front of the unchanged ARBGEN file: 35 +
    // 131125 = 131160 bytes here.
    ASSERT_EQ(disk.size(), 35 + file.size());
    EXPECT_EQ(disk.substr(0, 18), "DX462 MDsk Cap/Arb");
    EXPECT_TRUE(disk.substr(35) == file);

    // The same two-name call as before, now in the other direction: no switch asks for the merge,
    // the difference lies in the input file.
    r = e2e::Run("dskjoin", {"floppy/wave.46c", "merged.46c"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Merging input to a single file format"), std::string::npos) << r.out;
    // Equality as a plain truth value keeps 128 KB of binary data out of the failure message.
    EXPECT_TRUE(ReadFile(dir / "merged.46c") == file);
}

}  // namespace
