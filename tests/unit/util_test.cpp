// Engineering formatting, frequency counts, span arithmetic, octave bands and clamps.
#include "params/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct EngCase {
    double value;
    const UnitEntry* table;
    int digits;
    int flags;
    const char* text;
    const char* unit;
};

std::string Eng(double value, const UnitEntry* table, int digits, int flags,
                std::string* unit = nullptr) {
    char out[kEngOutSize];
    std::memset(out, 'X', sizeof out);
    const char* u = EngFormat(out, value, table, digits, flags);
    if (unit) *unit = u;
    return out;
}

TEST(EngFormat, TextsAndUnits) {
    const UnitEntry onlyEnd[] = {{"", 0.0}};
    const EngCase cases[] = {
        {1500, freqUnits, 4, 0, "1.5 kHz", "kHz"},
        {-0.0025, timeUnits, 3, 0, "-2.5 ms", "ms"},
        // Zero counts as negative and keeps the end entry unscaled.
        {0.0, freqUnits, 4, 0, "-0 Hz", "Hz"},
        {0.0, timeUnits, 5, 0, "-0 s", "s"},
        {0.0, prefixUnits, 4, 0, "-0 ", ""},
        // The micro sign is the single byte 0xE6.
        {2.5e-6, freqUnits, 4, 0, "2.5 \xE6Hz", "\xE6Hz"},
        {4e-6, timeUnits, 3, 0, "4 \xE6s", "\xE6s"},
        {3e-6, prefixUnits, 3, 0, "3 \xE6", "\xE6"},
        // Below the smallest unit it stays in the smallest; above the largest, the largest.
        {1e-9, freqUnits, 4, 0, "0.001 \xE6Hz", "\xE6Hz"},
        {5e9, freqUnits, 4, 0, "5000 MHz", "MHz"},
        // An empty unit text still leaves the blank after the number.
        {1.0, prefixUnits, 4, 0, "1 ", ""},
        {2.2e-11, prefixUnits, 3, 0, "22 p", "p"},
        {1e-3, powerUnits, 4, 0, "1 x10^-3", "x10^-3"},
        {4.7e9, powerUnits, 3, 0, "4.7 x10^9", "x10^9"},
        // Flag bits: no unit text, fixed-point conversion.
        {1500, freqUnits, 4, kEngNoUnit, "1.5", "kHz"},
        {1500, freqUnits, 2, kEngFixed, "1.50 kHz", "kHz"},
        {1500, freqUnits, 2, kEngFixed | kEngNoUnit, "1.50", "kHz"},
        // Sampling frequency of a capture export.
        {262144, freqUnits, 4, 0, "262.1 kHz", "kHz"},
        // Spans as the parameter objects show them.
        {102400, freqUnits, 4, 0, "102.4 kHz", "kHz"},
        {51200, freqUnits, 4, 0, "51.2 kHz", "kHz"},
        {100000, freqUnits, 4, 0, "100 kHz", "kHz"},
        {0.1953125, freqUnits, 4, 0, "195.3 mHz", "mHz"},
        // Twelfth-octave edge with 6 digits.
        {49351.046087389535, freqUnits, 6, 0, "49.351 kHz", "kHz"},
        // A table whose first scale is 0 formats the value as it is.
        {1234.5, onlyEnd, 5, 0, "1234.5 ", ""},
    };
    for (const EngCase& c : cases) {
        std::string unit;
        EXPECT_EQ(Eng(c.value, c.table, c.digits, c.flags, &unit), c.text) << c.value;
        EXPECT_EQ(unit, c.unit) << c.value;
    }
}

TEST(EngFormat, RoundingThresholdPicksTheNextUnit) {
    const EngCase cases[] = {
        // A number that would round up to 1000 of one unit shows as 1 of the next.
        {999.96, freqUnits, 4, 0, "1 kHz", "kHz"},
        {999.94, freqUnits, 4, 0, "999.9 Hz", "Hz"},
        {999999.6, freqUnits, 6, 0, "1 MHz", "MHz"},
        {999999.4, freqUnits, 6, 0, "999.999 kHz", "kHz"},
        {0.9996, timeUnits, 3, 0, "1 s", "s"},
        {0.99949, timeUnits, 3, 0, "999 ms", "ms"},
        // One digit: threshold 0.95.
        {960, freqUnits, 1, 0, "1 kHz", "kHz"},
        {940, freqUnits, 1, 0, "9e+02 Hz", "Hz"},
        // Twelve digits: threshold 0.9999999999995.
        {999.9999999996, freqUnits, 12, 0, "1 kHz", "kHz"},
        {999.9999999994, freqUnits, 12, 0, "999.999999999 Hz", "Hz"},
    };
    for (const EngCase& c : cases) {
        std::string unit;
        EXPECT_EQ(Eng(c.value, c.table, c.digits, c.flags, &unit), c.text) << c.value;
        EXPECT_EQ(unit, c.unit) << c.value;
    }
}

TEST(EngFormat, LargestFloatIsTheInfinityGlyph) {
    std::string unit = "unset";
    EXPECT_EQ(Eng(kFloatMax, freqUnits, 4, 0, &unit), "+\x0E");
    EXPECT_EQ(unit, "");
    EXPECT_EQ(Eng(-kFloatMax, timeUnits, 3, kEngFixed, &unit), "-\x0E");
    EXPECT_EQ(unit, "");
    EXPECT_EQ(double(float(kFloatMax)), kFloatMax);
}

TEST(EngFormat, StaysInsideTheBufferAndTheThresholdTable) {
    // %f of a huge value does not fit 40 bytes: the text is cut, nothing written beyond.
    char out[kEngOutSize + 8];
    std::memset(out, 'X', sizeof out);
    EngFormat(out, 1e35, freqUnits, 12, kEngFixed);
    EXPECT_EQ(std::strlen(out), kEngOutSize - 1);
    for (size_t i = kEngOutSize; i < sizeof out; ++i) EXPECT_EQ(out[i], 'X');

    // Digits beyond the table are held to its ends rather than read outside it.
    EXPECT_EQ(Eng(1500, freqUnits, 40, 0), Eng(1500, freqUnits, 12, 0));
    EXPECT_EQ(Eng(1500, freqUnits, -3, 0), Eng(1500, freqUnits, 0, 0));
}

TEST(FreqUnits, CountsAndHertz) {
    FreqValue f{0x19000000, 0.0};
    CountToHz(f, 1);
    EXPECT_EQ(f.hz, 102400.0);
    CountToHz(f, 0);
    EXPECT_EQ(f.hz, 100000.0);
    f.count = 800;
    CountToHz(f, 1);
    EXPECT_EQ(f.hz, 0.1953125);

    struct HzCase {
        double hz;
        int base;
        int32_t count;
    } cases[] = {
        {1.0, 1, 4096},
        {-1.0, 1, -4096},
        {100000.0, 0, 0x19000000},
        {102400.0, 1, 0x19000000},
        // Half a count rounds away from zero either way; less than half truncates.
        {0.5 / 4096, 1, 1},
        {-0.5 / 4096, 1, -1},
        {0.49 / 4096, 1, 0},
        {-0.49 / 4096, 1, 0},
        {2.5 / 4096, 1, 3},
        // Beyond the count's range: the nearest count, not an undefined conversion.
        {1e12, 1, INT32_MAX},
        {-1e12, 0, INT32_MIN},
    };
    for (const HzCase& c : cases) {
        FreqValue v{12345, 0.0};
        HzToCount(v, c.hz, c.base);
        EXPECT_EQ(v.count, c.count) << c.hz << " base " << c.base;
        EXPECT_EQ(v.hz, c.hz);
    }
}

TEST(FreqUnits, BinaryFormIsCountThenHertz) {
    uint8_t b[kFreqValueBytes];
    PutFreqValue(b, FreqValue{0x01020304, 1.0});
    const uint8_t want[kFreqValueBytes] = {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(0, std::memcmp(b, want, sizeof b));
    PutFreqValue(b, FreqValue{-2, -51200.25});
    FreqValue back = GetFreqValue(b);
    EXPECT_EQ(back.count, -2);
    EXPECT_EQ(back.hz, -51200.25);
}

TEST(SpanArithmetic, CountsIntervalsAndLinewidths) {
    EXPECT_EQ(SpanCount(19, false), 0x19000000);
    EXPECT_EQ(SpanCount(18, false), 0x0C800000);
    EXPECT_EQ(SpanCount(0, false), 800);
    EXPECT_EQ(SpanCount(19, true), 0x40000000);
    EXPECT_EQ(SpanCount(0, true), 2048);
    // An index from a damaged file is held to 0..19 instead of an undefined shift.
    EXPECT_EQ(SpanCount(25, false), 0x19000000);
    EXPECT_EQ(SpanCount(-4, true), 2048);

    EXPECT_EQ(SampleInterval(19, 1, false, false), 3.814697265625e-6);
    EXPECT_EQ(SampleInterval(19, 0, false, false), 3.90625e-6);
    EXPECT_EQ(SampleInterval(18, 1, false, false), 2 * 3.814697265625e-6);
    EXPECT_EQ(SampleInterval(0, 0, false, false), 3.90625e-6 * 524288);
    // A zoomed span samples at half the rate; a rate setting never does.
    EXPECT_EQ(SampleInterval(19, 1, false, true), 2 * 3.814697265625e-6);
    EXPECT_EQ(SampleInterval(19, 1, true, true), 3.814697265625e-6);

    EXPECT_EQ(Linewidth(19, 2, 1), 256.0);
    EXPECT_EQ(Linewidth(19, 2, 0), 250.0);
    EXPECT_EQ(Linewidth(19, 0, 1), 1024.0);
    EXPECT_EQ(Linewidth(19, 3, 1), 128.0);
    EXPECT_EQ(Linewidth(0, 3, 1), 1.0 / 4096);
}

TEST(OctaveBands, EdgesAndCentres) {
    EXPECT_FLOAT_EQ(OctaveBand(11, false, 1), 12.5);
    EXPECT_FLOAT_EQ(OctaveBand(1, true, 1), 20000);
    EXPECT_FLOAT_EQ(OctaveBand(1, false, 1), 12500);
    EXPECT_FLOAT_EQ(OctaveBand(0, true, 0), 32000);
    EXPECT_FLOAT_EQ(OctaveBand(0, false, 0), 32000);
    EXPECT_FLOAT_EQ(OctaveBand(22, false, 1), 0.0063f);
    EXPECT_FLOAT_EQ(OctaveBand(22, true, 0), 0.008f);
    EXPECT_DOUBLE_EQ(OctaveBand(0, true, 2), 49351.046087389535);
    EXPECT_DOUBLE_EQ(OctaveBand(0, false, 2), 26142.805799601054);
    EXPECT_DOUBLE_EQ(OctaveBand(3, true, 2), 49351.046087389535 / 8);
    // Octave numbers outside 0..22 are held to the table.
    EXPECT_EQ(OctaveBand(40, false, 1), OctaveBand(22, false, 1));
    EXPECT_EQ(OctaveBand(-1, true, 1), OctaveBand(0, true, 1));

    // Three bands per octave, every octave half the one above it.
    for (int n = 1; n < kOctaveCount; ++n)
        for (int k = 0; k < 3; ++k) {
            float ratio = octaveBands[3 * (n - 1) + k] / octaveBands[3 * n + k];
            EXPECT_NEAR(ratio, 2.0f, 0.05f) << n << " " << k;
        }
}

TEST(Clamp, EveryTypeAndTheFlag) {
    uint8_t flag = 0x80;
    EXPECT_EQ(Clamp(5.0, 0.001, 102400.0, &flag), 5.0);
    EXPECT_EQ(flag, 0x80);
    EXPECT_EQ(Clamp(0.0, 0.001, 102400.0, &flag), 0.001);
    EXPECT_EQ(flag, 0x81);

    flag = 0;
    EXPECT_EQ(Clamp(2e5f, 0.0f, 1e5f, &flag), 1e5f);
    EXPECT_EQ(flag, 1);

    flag = 0;
    int16_t s = -300;
    EXPECT_EQ(Clamp(s, -75, 75, &flag), -75);
    EXPECT_EQ(flag, 1);
    flag = 0;
    EXPECT_EQ(Clamp(int16_t(75), -75, 75, &flag), 75);
    EXPECT_EQ(flag, 0);

    int32_t l = 3000000;
    EXPECT_EQ(Clamp(l, 1, 2147483647, nullptr), 3000000);
    EXPECT_EQ(Clamp(int32_t(0), 1, 2147483647, nullptr), 1);

    EXPECT_EQ(OutOfRange16(-1, 0, 10), 1);
    EXPECT_EQ(OutOfRange16(0, 0, 10), 0);
    EXPECT_EQ(OutOfRange16(10, 0, 10), 0);
    EXPECT_EQ(OutOfRange16(11, 0, 10), 1);
    EXPECT_EQ(CompareRange(-0.5, 0.0, 1.0), 1);
    EXPECT_EQ(CompareRange(1.5, 0.0, 1.0), 2);
    EXPECT_EQ(CompareRange(1.0, 0.0, 1.0), 0);
}

TEST(Log10f, FloatResult) {
    EXPECT_EQ(Log10f(100.0f), 2.0f);
    EXPECT_FLOAT_EQ(Log10f(0.001f), -3.0f);
    EXPECT_FLOAT_EQ(Log10f(2.0f), 0.30103f);
}

}  // namespace
