// Numeric primitives shared by the parameter objects, the axes and the exports: the
// engineering formatter with its unit tables, frequency counts and hertz, span, sample
// interval and linewidth arithmetic, the octave band table and small clamping helpers.
// Everything here works on the values passed in; nothing reads the settings lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One entry of a unit table. A table runs from the largest scale down and ends with an
// entry of scale 0 whose text goes with the value 0.
struct UnitEntry {
    const char* text;
    double scale;
};

// The micro sign of the analyser's character set (code page 437) and its infinity glyph.
constexpr char kMicroSign = '\xE6';
constexpr char kInfinityGlyph = '\x0E';

extern const UnitEntry freqUnits[6];    // MHz kHz Hz mHz µHz, end "Hz"
extern const UnitEntry timeUnits[6];    // Ms ks s ms µs, end "s"
extern const UnitEntry prefixUnits[9];  // G M k - m µ n p, end empty
extern const UnitEntry powerUnits[9];   // x10^9 ... x10^-12, end empty

// A text paired with a number: amplitude units ("mV" 10, "V" 10000, "dBV" 0) and the
// engineering-unit display modes ("EU/V" 0, "V/EU" 1, "dB(EU/V)" 2).
struct NamedValue {
    const char* text;
    int16_t value;
};
extern const NamedValue ampUnits[3];
extern const NamedValue euModes[3];

// 1 - 0.5 * 10^-d for d = 0..12 significant digits: 0.5, 0.95, 0.995, ...
constexpr int kMaxEngDigits = 12;
extern const double roundThreshold[kMaxEngDigits + 1];

// EngFormat flags: bit 0 leaves out the unit text, bit 1 uses %f in place of %g.
constexpr int kEngNoUnit = 1;
constexpr int kEngFixed = 2;

// The largest 32-bit float, which the analyser shows as a signed infinity glyph.
constexpr double kFloatMax = 3.4028234663852886e38;

constexpr size_t kEngOutSize = 40;

// Writes value into out (at least 40 bytes) with the unit of table that keeps the number
// short, digits (0..12) significant digits, and returns the unit text chosen (empty for
// infinity). Zero is written as a negative zero with the table's end entry.
// A number too long for outSize bytes is cut short, never written past it.
const char* EngFormat(char* out, double value, const UnitEntry* table, int digits, int flags,
                      size_t outSize = kEngOutSize);

// A frequency as a count of frequency units plus the same value in Hz. Its binary form,
// 12 bytes: int32 count, then the Hz value as a double.
struct FreqValue {
    int32_t count;
    double hz;
};
constexpr int kFreqValueBytes = 12;
void PutFreqValue(uint8_t* p, const FreqValue& f);
FreqValue GetFreqValue(const uint8_t* p);

// Base Freq. setting: 0 is 100 kHz, 1 is 102.4 kHz.
constexpr double kCount1024 = 1.0 / 4096.0;           // Hz per count at 102.4 kHz
constexpr double kCount1000 = 0.0002384185791015625;  // Hz per count at 100 kHz
constexpr int32_t kFullSpanCount = 0x19000000;
constexpr int32_t kFullRateCount = 0x40000000;
constexpr int kMaxSpanIndex = 19;

// Hz per count for a base frequency value.
double CountSize(int base);
// Recomputes f.hz from f.count.
void CountToHz(FreqValue& f, int base);
// f.hz = hz; f.count = hz / count size, rounded half away from zero.
void HzToCount(FreqValue& f, double hz, int base);

float Log10f(float x);

// Count of span index s (0..19); rate selects the sample-rate form.
int32_t SpanCount(int s, bool rate);
// Seconds per sample for span index s; a zoomed span (start count not 0) of a span
// setting samples at half the rate.
double SampleInterval(int s, int base, bool rate, bool zoomed);
// Hz per line for span index s and FFT Lines index lines (0..3 for 100..800 lines).
double Linewidth(int s, int lines, int base);

// Nominal octave band frequencies, highest first, three per octave (octave n holds
// entries 3n, 3n+1, 3n+2), octaves 0..22.
constexpr int kOctaveCount = 23;
constexpr int kOctaveBandEntries = 69;
extern const float octaveBands[kOctaveBandEntries];

// Frequency of a band edge (or the centre, for full octaves) of octave 0..22 at
// resolution 0 (full), 1 (third) or 2 (twelfth).
double OctaveBand(int octave, bool upper, int resolution);

// Clamp for doubles, floats, 16-bit and 32-bit integers: x limited to [lowest, highest];
// when the result differs from x and flag is not null, bit 0 of *flag is set. Only x picks
// the type, so Clamp(int16Value, 0, 100, &f) needs no casts.
template <class T>
struct ClampArg {
    using type = T;
};
template <class T>
T Clamp(T x, typename ClampArg<T>::type lowest, typename ClampArg<T>::type highest, uint8_t* flag) {
    static_assert(std::is_same<T, double>::value || std::is_same<T, float>::value ||
                      std::is_same<T, int16_t>::value || std::is_same<T, int32_t>::value,
                  "Clamp serves double, float, int16_t and int32_t");
    T r = x;
    bool changed = false;
    if (r < lowest) r = lowest, changed = true;
    if (r > highest) r = highest, changed = true;
    if (changed && flag) *flag |= 1;
    return r;
}

// 1 when x is below lowest or above highest, else 0.
int16_t OutOfRange16(int16_t x, int16_t lowest, int16_t highest);
// 1 when x is below lowest, 2 when above highest, else 0.
int16_t CompareRange(double x, double lowest, double highest);
