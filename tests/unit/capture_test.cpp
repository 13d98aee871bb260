// The capture header layout and the values derived from it.
#include "files/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

TEST(CaptureHeader, FieldsSitAtTheirOffsetsAndReadBack) {
    CaptureHeader h;
    h.lenKpts = 4;
    h.baseIdx = 1;
    h.rateCode = 19;
    h.rangeCh1 = 0;
    h.rangeCh2 = -10;
    h.sec = 9, h.min = 5, h.hour = 14;
    h.day = 3, h.month = 4, h.year = 98;
    h.dosDate = 0x2483, h.dosTime = 0x70A4;
    uint8_t b[kCaptureHeaderLen];
    std::fill(b, b + kCaptureHeaderLen, 0xEE);  // every byte must be written
    h.Encode(b);
    // Fields are little-endian words, except that day, month and year take one byte each at
    // offsets 17 to 19: -10 becomes F6 FF at offset 8, and 0x2483 becomes 83 24 at offset 20.
    const uint8_t want[kCaptureHeaderLen] = {4, 0, 1,  0, 19, 0, 0, 0,  0xF6, 0xFF, 9,    0,
                                             5, 0, 14, 0, 0,  3, 4, 98, 0x83, 0x24, 0xA4, 0x70};
    for (int i = 0; i < kCaptureHeaderLen; ++i) EXPECT_EQ(b[i], want[i]) << "offset " << i;

    CaptureHeader r = CaptureHeader::Decode(b);
    EXPECT_EQ(r.lenKpts, 4);
    EXPECT_EQ(r.baseIdx, 1);
    EXPECT_EQ(r.rateCode, 19);
    EXPECT_EQ(r.rangeCh2, -10);
    EXPECT_EQ(r.hour, 14);
    EXPECT_EQ(r.min, 5);
    EXPECT_EQ(r.sec, 9);
    EXPECT_EQ(r.day, 3);
    EXPECT_EQ(r.month, 4);
    EXPECT_EQ(r.year, 98);
    EXPECT_EQ(r.dosDate, 0x2483);
    EXPECT_EQ(r.dosTime, 0x70A4);
}

TEST(CaptureHeader, YearFrom2028OnReadsBackUnsigned) {
    uint8_t b[kCaptureHeaderLen] = {};
    // Offset 19 counts years from 1900. Read as a signed byte, 130 would come back as -126 and 255
    // as -1.
    b[19] = 130;  // 2030
    EXPECT_EQ(int(CaptureHeader::Decode(b).year), 130);
    b[19] = 255;
    EXPECT_EQ(int(CaptureHeader::Decode(b).year), 255);
}

// baseIdx picks 256000 or 262144 Hz, and each rate code below 19 halves it: code 16 divides by 2^3
// = 8, code 0 by 2^19 = 524288.
TEST(CaptureHeader, SampleRate) {
    struct Case {
        int16_t base, rate;
        double hz;
    } cases[] = {
        {1, 19, 262144.0},     {0, 19, 256000.0},     {0, 0, 256000.0 / 524288.0},
        {1, 16, 262144.0 / 8}, {0, 16, 256000.0 / 8},
    };
    for (const Case& c : cases) {
        CaptureHeader h;
        h.baseIdx = c.base;
        h.rateCode = c.rate;
        EXPECT_DOUBLE_EQ(CaptureSampleRate(h), c.hz) << c.base << " " << c.rate;
    }
}

// The samples are scaled so that 2^30 is 1.25: 858993459 is 0.8 of 2^30 and gives 1.0. The
// comparison is on text with seven decimals, so the small distance of 1073741823 from 2^30 rounds
// away.
TEST(CaptureHeader, SampleValuesAsTheExportPrintsThem) {
    struct Case {
        int32_t s;
        const char* text;
    } cases[] = {
        {858993459, "      1.0000000"},  {-1073741823, "     -1.2500000"},
        {1073741823, "      1.2500000"}, {0, "      0.0000000"},
        {429496729, "      0.5000000"},
    };
    for (const Case& c : cases) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%15.7f", double(CaptureSampleValue(c.s)));
        EXPECT_EQ(std::string(buf), c.text) << c.s;
    }
}
