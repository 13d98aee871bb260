// SDF measurement to analyser display. Field offsets are those of the revision-3.0
// records as the SDF reader returns them.
#include "sdfconv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "files/buffer.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "params/action.h"
#include "params/util.h"

namespace trcimp {

SdfRecords sdfRec;

namespace {

struct CodePair {
    int16_t code, value;
};

// SDF data type code -> measurement index, per measure group, searched from the top.
const CodePair kFftMeas[] = {{0, 2}, {2, 0}, {1, 0}, {3, 8}, {4, 9}, {5, 11}, {6, 13}, {9, 7}};
const CodePair kOctaveMeas[] = {{11, 21}, {12, 21}, {39, 21}};
const CodePair kSweptMeas[] = {{1, 30}, {3, 32}, {4, 33}};

// SDF window code -> "Window: " value (code 3 is decided by the correlation case).
const CodePair kWindows[] = {{1, 2}, {2, 1}, {4, 5}, {5, 6}, {10, 4}, {15, 9}};

// SDF averaging code -> averaging on/off, mode, type (FFT group).
struct FftAveraging {
    int16_t code, on, mode, type;
};
const FftAveraging kFftAveraging[] = {{1, 1, 1, 0}, {2, 1, 1, 1}, {3, 1, 0, 0},
                                      {4, 1, 1, 0}, {5, 1, 2, 3}, {6, 1, 2, 2}};
const FftAveraging kFftAveragingOther = {0, 0, 1, 1};

const CodePair kOctaveAveraging[] = {{1, 0}, {2, 1}, {6, 2}, {10, 3}};

template <size_t N>
const CodePair* Find(const CodePair (&table)[N], int16_t code) {
    for (const CodePair& p : table)
        if (p.code == code) return &p;
    return nullptr;
}

int16_t Clamp16(double x) {
    if (!(x == x)) return 0;
    if (x > 32767.0) return 32767;
    if (x < -32768.0) return -32768;
    return int16_t(x);
}

// A frequency for a message: "0 Hz", "6.4 kHz".
std::string HzText(double hz) {
    if (hz == 0.0) return "0 Hz";
    char buf[kEngOutSize];
    EngFormat(buf, hz, freqUnits, 4, 0, sizeof buf);
    return buf;
}

float ToFloat(double x) {
    if (x > 3.4028234663852886e38) return 3.4028235e38f;
    if (x < -3.4028234663852886e38) return -3.4028235e38f;
    return float(x);
}

}  // namespace

void PrintAdvice() {
    Msg("No direct translation.  Use Trace load to put data");
    Msg("directly into existing DX462 trace.");
    Msg("See manual under: Load Trace Data");
}

int32_t ValidPoints() { return int32_t(int16_t(SdfGet32(sdfRec.dataHdr, 138) & 0xFFFF)) + 1; }

int16_t SelectMeasureGroup() {
    int16_t group;
    switch (SdfGet16(sdfRec.measHdr, 126)) {
        case 0:
        case 1:
        case 3:
        case 7:
        case 10:
            group = kGroupFft;
            break;
        case 5:
            group = kGroupOctave;
            break;
        case 2:
        case 9:
        case 11:
            group = kGroupSweptSine;
            break;
        default:
            PrintAdvice();
            return -1;
    }
    sdfRec.group = group;
    cat::MeasureGroup(0).set(group);
    cat::MeasureGroup(1).set(group);
    cat::Measurement(0).setRow(group);
    return 0;
}

int16_t SelectMeasurement() {
    int16_t code = SdfGet16(sdfRec.dataHdr, 28);
    const CodePair* p = sdfRec.group == kGroupFft      ? Find(kFftMeas, code)
                        : sdfRec.group == kGroupOctave ? Find(kOctaveMeas, code)
                                                       : Find(kSweptMeas, code);
    if (p == nullptr) {
        PrintAdvice();
        return -2;
    }
    cat::Measurement(0).set(p->value);
    return 0;
}

int16_t ConvertFft(FileSocket* out) {
    const uint8_t* mh = sdfRec.measHdr;
    cat::BaseFreq(0).set(1);
    double span = SdfGetF64(mh, 110);
    SetSpanFromHz(ToFloat(span), &cat::Span(0));
    // Baseband data start at 0 Hz; a zoomed measurement starts half its span below its
    // centre.
    double start = SdfGetF64(mh, 102) - span / 2.0;
    if (!(start > 0.0)) start = 0.0;
    if (start > 102400.0) start = 102400.0;
    SetFreqFromHz(start, 0, &cat::StartFreq(0));

    int32_t n = ValidPoints();
    int lines = n > 0 ? int(std::trunc(std::log10(double(n)) / std::log10(2.0) + 0.5)) - 7 : 0;
    int16_t w = 3;  // BMH
    int16_t meas = cat::Measurement(0).value();
    if (meas >= 2 && meas <= 6 && cat::StartFreq(0).start.stored.count == 0) --lines;
    if (meas >= 11 && meas <= 13) {
        cat::Window(0).setRow(1);
        w = 10;
    } else {
        // The range row of the window is set for every file, so that a spectrum after a
        // correlation in one batch does not keep the correlation's row.
        cat::Window(0).setRow(0);
    }
    if (sdfRec.haveChannel) {
        int16_t code = SdfGet16(sdfRec.chanHdr, 64);
        if (code == 3)
            w = w == 10 ? 8 : 0;
        else if (const CodePair* p = Find(kWindows, code))
            w = p->value;
    }
    if (w == 8) --lines;
    // A spectrum of more lines than the display's 800 keeps its line spacing: the span
    // goes down one step for each doubling beyond 800 lines, and the display takes the
    // first 801 points at their own frequencies. (Cutting a time record or a correlation
    // so would change its sample interval, so those keep 800 lines of the full span, as
    // does a spectrum whose span cannot go down that far.)
    int32_t take = n;
    bool spectrum = !(meas >= 2 && meas <= 6) && !(meas >= 11 && meas <= 13);
    if (spectrum && lines > 3 && cat::Span(0).value(dLive) - (lines - 3) >= 0) {
        cat::Span(0).set(int16_t(cat::Span(0).value(dLive) - (lines - 3)));
        SetFreqFromHz(start, 0, &cat::StartFreq(0));
        int base = cat::BaseFreq(0).value(dLive);
        FreqValue first = cat::StartFreq(0).start.live, last = cat::StartFreq(0).end.live;
        CountToHz(first, base);
        CountToHz(last, base);
        Msg("WARNING: %d lines: the display keeps 800 lines, %s to %s", 100 << lines,
            HzText(first.hz).c_str(), HzText(last.hz).c_str());
        take = 801;
    }
    cat::Window(0).set(w);
    cat::FftLines(0).set(int16_t(lines < 0 ? 0 : lines > 3 ? 3 : lines));

    const FftAveraging* avg = &kFftAveragingOther;
    for (const FftAveraging& a : kFftAveraging)
        if (a.code == SdfGet16(mh, 28)) avg = &a;
    cat::Averaging(0).set(avg->on);
    cat::AveragingMode(0).set(avg->mode);
    cat::FftAveragingType(0).setRow(avg->mode == 2 ? 1 : 0);
    cat::FftAveragingType(0).set(avg->type);

    int32_t avgs = SdfGet32(mh, 30);
    cat::NumAvgs(0).set(int16_t(avgs < 2 ? 2 : avgs > 32767 ? 32767 : avgs));
    return WriteTrace(out, take);
}

int16_t ConvertOctave(FileSocket* out) {
    double f0 = SdfGetF64(sdfRec.dataHdr, 114);
    int32_t n = ValidPoints();
    cat::BaseFreq(0).set(0);
    int16_t bands, lowest;  // bands per octave; octave of the lowest band, from the top
    switch (SdfGet16(sdfRec.dataHdr, 28)) {
        case 11:
            cat::OctaveResolution(0).set(0);
            bands = 1;
            lowest = Clamp16(5.0 - std::floor(std::log2(f0 / 1000.0) + 0.5));
            break;
        case 12:
            cat::OctaveResolution(0).set(1);
            bands = 3;
            lowest = int16_t(Clamp16(46.0 - std::floor(3.0 * std::log2(1.024 * f0) + 0.5)) / 3);
            break;
        default:  // 39, the only other code of the octave table
            cat::OctaveResolution(0).set(2);
            bands = 12;
            lowest = int16_t(Clamp16(44.0 - std::floor(12.0 * std::log2(f0 / 1000.0) + 0.5)) / 12);
            break;
    }
    cat::OctaveSpan(0).setOctaves(Clamp16(double(lowest) - n / bands + 1), lowest);
    cat::OctIntegrationTime(0).set(SdfGetF32(sdfRec.measHdr, 34));
    if (const CodePair* p = Find(kOctaveAveraging, SdfGet16(sdfRec.measHdr, 28)))
        cat::OctAveragingType(0).set(p->value);
    return WriteTrace(out, n + 1);  // the octave display holds one point more than its bands
}

int16_t ConvertSweptSine(FileSocket* out) {
    double f0 = SdfGetF64(sdfRec.dataHdr, 114);
    int32_t n = ValidPoints();
    cat::BaseFreq(0).set(1);
    cat::SweepStart(0).set(ToFloat(f0));
    cat::SweepStop(0).set(ToFloat(f0 + SdfGetF64(sdfRec.measHdr, 110)));
    cat::NumPoints(0).set(int16_t(n > 32767 ? 32767 : n));
    cat::SweepType(0).set(SdfGet16(sdfRec.dataHdr, 42) == 1 ? 1 : 0);
    return WriteTrace(out, n);
}

int16_t WriteTrace(FileSocket* out, int32_t n) {
    uint8_t* buf = GetBigBuf();
    int16_t result = 1;
    bool complex = SdfGet16(sdfRec.dataHdr, 52) != 0;
    int16_t lines, xtp;
    int32_t points;
    DisplayPointCount(&lines, &points, &xtp);
    if (n < 1) {
        Msg("SDF vector holds no points: Process aborted");
        MarkConversionFailed();
    } else if (int64_t(n) * 8 > kBigBufSize) {
        Msg("SDF vector of %ld points is too long to convert: Process aborted", long(n));
        MarkConversionFailed();
    } else if (points < 1 || points > kMaxDisplayPoints) {
        Msg("Display of %ld points is too long to write: Process aborted", long(points));
        MarkConversionFailed();
    } else {
        // Points of the display beyond those read stay 0.0, whatever an earlier file left.
        const size_t read = 8 * size_t(n);
        const size_t shown = std::min(8 * size_t(points), size_t(kBigBufSize));
        if (shown > read) std::memset(buf + read, 0, shown - read);
        int32_t values = complex ? 2 * n : n;
        if (SdfYdata(sdfRec.handle, 0, 0, 0, 0, 0, values, kSdfFloat32, buf, kBigBufSize) != 0) {
            Msg("SdfYdata failed: Process aborted");
            MarkConversionFailed();
        } else {
            if (!complex) {  // point k = (value k, 0), spread from the last value down
                for (int32_t k = n - 1; k >= 0; --k) {
                    float re;
                    std::memcpy(&re, buf + 4 * size_t(k), 4);
                    const float im = 0.0f;
                    std::memcpy(buf + 8 * size_t(k), &re, 4);
                    std::memcpy(buf + 8 * size_t(k) + 4, &im, 4);
                }
            }
            WriteDisplay(out, reinterpret_cast<const float*>(buf));
            result = 0;
        }
    }
    FreeBigBuf();
    return result;
}

}  // namespace trcimp
