// Octave band and swept-sine point frequencies and the x-axis generators.
#include "params/axes.h"

#include <cmath>

#include "params/action.h"

namespace {

// The channel index of a setting; one that belongs to no channel takes channel 1's.
int ChannelOf(const Pao& p) { return p.chan == 1 ? 1 : 0; }

// Bands per octave at an octave resolution.
int BandsPerOctave(int resolution) {
    // The argument is an index into kOctRes: 0 is "Full", 1 "Third", 2 "Twelfth". Anything but 0
    // and 2 counts as third octave, so an unexpected index still gives a usable band count.
    if (resolution == 0) return 1;
    if (resolution == 2) return 12;
    return 3;
}

// The display x-axis type codes that have a generator.
constexpr int16_t kTypeTime = -1;
constexpr int16_t kTypeFreq = 1;
constexpr int16_t kTypeLag = 2;
constexpr int16_t kTypeSweep = 4;
constexpr int16_t kTypeOctave = 5;
constexpr int16_t kTypeIndex = 7;

constexpr int16_t kWindowHalfRecord = 9;  // "0..T/2": the lag axis starts at 0

}  // namespace

// Octaves are numbered downward in frequency, so bottom is the larger number. With top 1 and
// bottom 10 at third-octave resolution the result is (10 - 1 + 1) * 3 = 30.
int16_t OctaveBandCount(const PaoOctaveSpan& span, int16_t side) {
    int res = cat::OctaveResolution(ChannelOf(span)).value(side);
    int32_t n = (int32_t(span.bottom(side)) - span.top(side) + 1) * BandsPerOctave(res);
    return int16_t(n);
}

float OctavePoint(int16_t channel, int32_t i) {
    int ch = channel == 1 ? 1 : 0;
    PaoOctaveSpan& span = cat::OctaveSpan(ch);
    if (i >= OctaveBandCount(span, dLive)) return 0.0f;
    int bottom = span.bottom(dLive);
    int res = cat::OctaveResolution(ch).value(dLive);
    // Twelfth-octave points are computed, not looked up. Bottom octave 5 is centred on 32000 / 32
    // = 1000 Hz; its twelve points run from 2^(-7/24) to 2^(15/24) times that, and i = 4 gives
    // 1000 * 2^(1/24), about 1029.3 Hz.
    if (res == 2)
        return float((32000.0 / std::ldexp(1.0, bottom)) * std::pow(2.0, (2.0 * i - 7.0) / 24.0));
    // The table is in third-octave steps, so a full octave moves three entries. For bottom 5,
    // third octaves take entries 17, 16, 15 and so on, while full octaves take 16, 13, 10: the
    // middle entry of each group of three.
    int32_t step = res == 0 ? 3 * i : i;
    int32_t k = res - step + 3 * bottom + 1;
    if (k < 0) k = 0;
    if (k > kOctaveBandEntries - 1) k = kOctaveBandEntries - 1;
    return octaveBands[k];
}

float SweepPoint(int32_t i) {
    int32_t n = cat::NumPoints().value(dLive);
    double start = cat::SweepStart().value(dLive);
    double stop = cat::SweepStop().value(dLive);
    double lo = start < stop ? start : stop;
    double hi = start < stop ? stop : start;
    if (n < 2) return float(lo);  // no step between fewer than two points
    // Type 1 is "Log" in kLinLog: neighbouring points keep a constant ratio. From 1000 to 16000 Hz
    // in 5 points the factor is 2, giving 1000, 2000, 4000, 8000 and 16000.
    if (cat::SweepType().value(dLive) == 1) {
        double factor = std::pow(hi / lo, 1.0 / (n - 1));
        return float(lo * std::pow(factor, double(i)));
    }
    double step = std::fabs(stop - start) / (n - 1);
    return float(lo + i * step);
}

double SampleInterval(const PaoSpan& span, int16_t side) {
    int ch = ChannelOf(span);
    // Any start count other than 0 is passed on as a zoomed measurement.
    bool zoomed = cat::StartFreq(ch).start.get(side).count != 0;
    return SampleInterval(span.value(side), cat::BaseFreq(ch).value(side), span.isRate != 0,
                          zoomed);
}

double Linewidth(const PaoSpan& span, int16_t side) {
    int ch = ChannelOf(span);
    // The first argument is a plain value, so this picks the primitive overload and doesn't call
    // itself.
    return Linewidth(span.value(side), cat::FftLines(ch).value(side),
                     cat::BaseFreq(ch).value(side));
}

FreqValue XAxis::freq(int32_t) const { return FreqValue{0, 0.0}; }

double IndexAxis::x(int32_t i) const { return double(i); }

FreqValue FreqAxis::freq(int32_t i) const {
    PaoSpan& span = cat::Span(ch());
    // The span count is widened to 64 bits so that its product with i can't overflow before the
    // division.
    uint64_t spanCount = uint32_t(SpanCount(span.value(dLive), span.isRate != 0));
    uint16_t len = uint16_t(dispLen);
    // The line's offset from the start: span count * i / dispLen in unsigned arithmetic.
    uint32_t offset = len ? uint32_t(spanCount * uint32_t(i) / len) : 0;
    FreqValue f;
    // The sum is formed unsigned, where wrapping is defined. CountToHz needs the finished count,
    // so it has to come after this.
    f.count = int32_t(uint32_t(cat::StartFreq(ch()).start.live.count) + offset);
    CountToHz(f, cat::BaseFreq(ch()).value(dLive));
    return f;
}

double FreqAxis::x(int32_t i) const { return freq(i).hz; }

double TimeAxis::x(int32_t i) const { return SampleInterval(cat::Span(ch()), dLive) * i; }

double LagAxis::x(int32_t i) const {
    double interval = SampleInterval(cat::Span(ch()), dLive);
    if (cat::Window(ch()).value(dLive) == kWindowHalfRecord) return interval * i;
    // Lag 0 falls on the middle point: with dispLen 512, point 0 is at -256 intervals and point
    // 256 at 0.
    return interval * (i - (dispLen >> 1));
}

// The channel of the axis plays no part here, because SweepPoint takes none.
double SweepAxis::x(int32_t i) const { return SweepPoint(i); }

double OctaveAxis::x(int32_t i) const { return OctavePoint(channel, i); }

XAxis* NewXAxis(XAxisKind kind, int16_t dispLen, int16_t channel, int16_t third) {
    switch (kind) {
        case XAxisKind::Index:
            return new IndexAxis(dispLen, channel, third);
        case XAxisKind::Freq:
            return new FreqAxis(dispLen, channel, third);
        case XAxisKind::Time:
            return new TimeAxis(dispLen, channel, third);
        case XAxisKind::Lag:
            return new LagAxis(dispLen, channel, third);
        case XAxisKind::Sweep:
            return new SweepAxis(dispLen, channel, third);
        case XAxisKind::Octave:
            return new OctaveAxis(dispLen, channel, third);
    }
    // Reached only when a number outside XAxisKind was cast to it.
    return nullptr;
}

XAxis* NewXAxisForType(int16_t xtp, int16_t dispLen, int16_t channel, int16_t third) {
    // Type codes and XAxisKind values differ (2 is Lag here, but Time in the enum), so a code must
    // be mapped, not cast.
    switch (xtp) {
        case kTypeTime:
            return NewXAxis(XAxisKind::Time, dispLen, channel, third);
        case kTypeFreq:
            return NewXAxis(XAxisKind::Freq, dispLen, channel, third);
        case kTypeLag:
            return NewXAxis(XAxisKind::Lag, dispLen, channel, third);
        case kTypeSweep:
            return NewXAxis(XAxisKind::Sweep, dispLen, channel, third);
        case kTypeOctave:
            return NewXAxis(XAxisKind::Octave, dispLen, channel, third);
        case kTypeIndex:
            return NewXAxis(XAxisKind::Index, dispLen, channel, third);
        default:
            return nullptr;
    }
}
