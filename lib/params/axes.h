// Point frequencies of octave and swept-sine measurements and the x-axis generators that
// give every exported point its x value (a frequency, a time, a lag, a band or a sweep
// point), all from the live settings of the lists.
#pragma once

#include <cstdint>

#include "params/util.h"

class PaoOctaveSpan;
class PaoSpan;

// Number of bands an octave span setting shows on a side: (bottom - top + 1) times 1, 3
// or 12 for full, third or twelfth octaves (the resolution of its channel and side).
int16_t OctaveBandCount(const PaoOctaveSpan& span, int16_t side);

// Frequency of the i-th displayed octave band of channel (0 or 1), 0 beyond the last.
float OctavePoint(int16_t channel, int32_t i);

// Frequency of the i-th point of the swept sine, running upward from the lower of Start
// and Stop, linear or logarithmic by Type.
float SweepPoint(int32_t i);

// The span primitives applied to a span or rate setting on a side, with the base
// frequency, FFT lines and start frequency of its channel (channel 1 for a setting that
// belongs to no channel).
double SampleInterval(const PaoSpan& span, int16_t side);
double Linewidth(const PaoSpan& span, int16_t side);

// An x-axis generator: the x value of each displayed point for one channel (0 or 1).
// dispLen is the number of displayed lines; the third argument is the exporter's own.
class XAxis {
public:
    XAxis(int16_t dispLen, int16_t channel, int16_t third)
        : dispLen(dispLen), channel(channel), third(third) {}
    virtual ~XAxis() = default;
    XAxis(const XAxis&) = delete;
    XAxis& operator=(const XAxis&) = delete;

    virtual double x(int32_t i) const = 0;
    // The point's frequency as a count and in Hz; a zero count where the axis has none.
    virtual FreqValue freq(int32_t i) const;

    int16_t dispLen;
    int16_t channel;
    int16_t third;

protected:
    int ch() const { return channel == 1 ? 1 : 0; }
};

// x = i.
class IndexAxis : public XAxis {
public:
    using XAxis::XAxis;
    double x(int32_t i) const override;
};

// FFT line frequencies: start count + span count * i / dispLen. A dispLen of 0 gives
// the start frequency for every point rather than a division by zero.
class FreqAxis : public XAxis {
public:
    using XAxis::XAxis;
    double x(int32_t i) const override;
    FreqValue freq(int32_t i) const override;
};

// i sample intervals of the channel's span.
class TimeAxis : public XAxis {
public:
    using XAxis::XAxis;
    double x(int32_t i) const override;
};

// (i - dispLen/2) sample intervals, or i with the "0..T/2" window.
class LagAxis : public XAxis {
public:
    using XAxis::XAxis;
    double x(int32_t i) const override;
};

// SweepPoint(i).
class SweepAxis : public XAxis {
public:
    using XAxis::XAxis;
    double x(int32_t i) const override;
};

// OctavePoint(channel, i).
class OctaveAxis : public XAxis {
public:
    using XAxis::XAxis;
    double x(int32_t i) const override;
};

enum class XAxisKind : int16_t { Index, Freq, Time, Lag, Sweep, Octave };

// A new generator of kind (freed by the caller with delete).
XAxis* NewXAxis(XAxisKind kind, int16_t dispLen, int16_t channel, int16_t third);
// The generator a display's x-axis type code calls for: -1 time, 1 FFT frequency, 2 lag,
// 4 swept sine, 5 octave, 7 index; null for the types without one (0 user functions,
// 3 capture) and for unknown codes.
XAxis* NewXAxisForType(int16_t xtp, int16_t dispLen, int16_t channel, int16_t third);
