// Encoding of the capture header and its derived values.
#include "files/capture.h"

#include <cmath>

#include "io/bytes.h"

void CaptureHeader::Encode(uint8_t out[kCaptureHeaderLen]) const {
    PutLE16(out + 0, uint16_t(lenKpts));
    PutLE16(out + 2, uint16_t(baseIdx));
    PutLE16(out + 4, uint16_t(rateCode));
    PutLE16(out + 6, uint16_t(rangeCh1));
    PutLE16(out + 8, uint16_t(rangeCh2));
    out[10] = sec; out[11] = 0;
    out[12] = min; out[13] = 0;
    out[14] = hour; out[15] = 0;
    out[16] = 0;
    out[17] = day; out[18] = month; out[19] = year;
    PutLE16(out + 20, dosDate);
    PutLE16(out + 22, dosTime);
}

CaptureHeader CaptureHeader::Decode(const uint8_t in[kCaptureHeaderLen]) {
    CaptureHeader h;
    h.lenKpts = int16_t(GetLE16(in + 0));
    h.baseIdx = int16_t(GetLE16(in + 2));
    h.rateCode = int16_t(GetLE16(in + 4));
    h.rangeCh1 = int16_t(GetLE16(in + 6));
    h.rangeCh2 = int16_t(GetLE16(in + 8));
    h.sec = in[10]; h.min = in[12]; h.hour = in[14];
    h.day = in[17]; h.month = in[18]; h.year = in[19];
    h.dosDate = GetLE16(in + 20);
    h.dosTime = GetLE16(in + 22);
    return h;
}

double CaptureSampleRate(const CaptureHeader& h) {
    // 2^(11 + rateCode) * 2^-12 at 102.4 kHz, * 256000 / 2^30 at 100 kHz. rateCode from a
    // file is taken as it is; ldexp keeps odd values finite.
    double p = std::ldexp(1.0, 11 + h.rateCode);
    return h.baseIdx == 1 ? std::ldexp(p, -12) : p * 256000.0 / 1073741824.0;
}
