// The capture/arb file: one buffer of time samples. Single-file form: file type header of
// kind 1, a framed block holding the 24-byte capture header, the signed 32-bit samples
// and, from ARBGEN, the end byte 0xBA. The multi-disk form (kind 4) carries the same bytes.
#pragma once

#include <cstdint>

constexpr int kCaptureHeaderLen = 24;
constexpr uint8_t kCaptureEndByte = 0xBA;

// Capture header, offsets from its first byte:
//   0 lenKpts   2 baseIdx   4 rateCode   6 rangeCh1   8 rangeCh2   (signed 16-bit)
//  10 sec  11 0  12 min  13 0  14 hour  15 0  16 0  17 day  18 month  19 year (8-bit)
//  20 dosDate  22 dosTime (unsigned 16-bit; 0 when stamped from the clock)
struct CaptureHeader {
    int16_t lenKpts = 0;   // buffer length in kilopoints of 1024 samples
    int16_t baseIdx = 0;   // 0: 100 kHz, 1: 102.4 kHz
    int16_t rateCode = 0;  // 19 - n, n the decimation exponent of the sampling frequency
    int16_t rangeCh1 = 0;  // input ranges in dBV
    int16_t rangeCh2 = 0;
    uint8_t sec = 0, min = 0, hour = 0;
    uint8_t day = 0, month = 0, year = 0;  // year minus 1900: unsigned, 128 and up from 2028
    uint16_t dosDate = 0, dosTime = 0;

    void Encode(uint8_t out[kCaptureHeaderLen]) const;
    static CaptureHeader Decode(const uint8_t in[kCaptureHeaderLen]);
};

// 262144 / 2^n Hz (base 102.4 kHz) or 256000 / 2^n Hz (base 100 kHz), n = 19 - rateCode.
double CaptureSampleRate(const CaptureHeader& h);

// The value a stored sample stands for: s * 2^-30 * 1.25, exact in double, rounded once.
inline float CaptureSampleValue(int32_t s) { return float(double(s) * (1.0 / 1073741824.0) * 1.25); }
