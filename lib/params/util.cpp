// Engineering formatting, frequency units, span arithmetic and the octave band table.
#include "params/util.h"

#include <cmath>
#include <cstdio>

#include "io/bytes.h"

// Turns numbers into short text with a fitting unit and converts between frequency counts, hertz,
// sample intervals and octave bands. EngFormat walks a unit table from its largest scale down and
// relies on the zero-scale end entry to stop. The frequency functions share CountSize, so one base
// setting fixes the hertz behind a count. Span indices count in octaves: one index lower halves
// the span and doubles the sample interval.
const UnitEntry freqUnits[6] = {{"MHz", 1e6},  {"kHz", 1e3},     {"Hz", 1.0},
                                {"mHz", 1e-3}, {"\xE6Hz", 1e-6}, {"Hz", 0.0}};
// In "\xE6s" the escape ends at the s because that is no hexadecimal digit; a unit starting with a
// to f or a digit would need a split literal.
const UnitEntry timeUnits[6] = {{"Ms", 1e6},  {"ks", 1e3},     {"s", 1.0},
                                {"ms", 1e-3}, {"\xE6s", 1e-6}, {"s", 0.0}};
const UnitEntry prefixUnits[9] = {{"G", 1e9},     {"M", 1e6},  {"k", 1e3},   {"", 1.0}, {"m", 1e-3},
                                  {"\xE6", 1e-6}, {"n", 1e-9}, {"p", 1e-12}, {"", 0.0}};
const UnitEntry powerUnits[9] = {{"x10^9", 1e9},   {"x10^6", 1e6},     {"x10^3", 1e3},
                                 {"", 1.0},        {"x10^-3", 1e-3},   {"x10^-6", 1e-6},
                                 {"x10^-9", 1e-9}, {"x10^-12", 1e-12}, {"", 0.0}};

const NamedValue ampUnits[3] = {{"mV", 10}, {"V", 10000}, {"dBV", 0}};
const NamedValue euModes[3] = {{"EU/V", 0}, {"V/EU", 1}, {"dB(EU/V)", 2}};

const double roundThreshold[kMaxEngDigits + 1] = {
    0.5,        0.95,        0.995,        0.9995,        0.99995,        0.999995,       0.9999995,
    0.99999995, 0.999999995, 0.9999999995, 0.99999999995, 0.999999999995, 0.9999999999995};

// With freqUnits and 3 digits, 999.6 is divided by 0.9995, giving about 1000.1, so kHz is chosen
// and 0.9996 prints as "1 kHz"; plain Hz would give "1e+03".
const char* EngFormat(char* out, double value, const UnitEntry* table, int digits, int flags,
                      size_t outSize) {
    if (outSize == 0) return "";
    // Digits outside the threshold table are the caller's fault; keep to the table.
    if (digits < 0) digits = 0;
    if (digits > kMaxEngDigits) digits = kMaxEngDigits;

    // Zero counts as negative, so it prints as a negative zero.
    bool negative = !(value > 0.0);
    double mag = std::fabs(value);
    if (mag == kFloatMax) {
        std::snprintf(out, outSize, "%c%c", negative ? '-' : '+', kInfinityGlyph);
        return "";
    }

    // The threshold makes a number that would round up to 1000 take the next unit.
    double r = mag / roundThreshold[digits];
    const UnitEntry* unit = table;
    bool scaled = true;
    // A table holding nothing but its end entry is left unscaled; otherwise a nonzero value would
    // reach the step back below and leave the table's front.
    if (table[0].scale == 0.0) {
        scaled = false;
    } else {
        while (unit->scale > r) ++unit;
        // Zero keeps the end entry's text and skips the division by its scale of 0. A value such
        // as 2e-7 Hz steps back and shows as 0.2 in micro units.
        if (unit->scale == 0.0) {
            if (mag == 0.0)
                scaled = false;
            else
                --unit;  // below the smallest unit: show it in the smallest unit
        }
    }
    if (scaled) mag /= unit->scale;
    double shown = negative ? -mag : mag;

    // digits means significant digits for %g but decimals for %f: 1500 with 3 digits gives "1.5
    // kHz" or "1.500 kHz". Leaving out the unit still scales the number, so the caller needs the
    // returned text.
    switch (flags & 3) {
        case 0:
            std::snprintf(out, outSize, "%.*g %s", digits, shown, unit->text);
            break;
        case kEngNoUnit:
            std::snprintf(out, outSize, "%.*g", digits, shown);
            break;
        case kEngFixed:
            std::snprintf(out, outSize, "%.*f %s", digits, shown, unit->text);
            break;
        default:
            std::snprintf(out, outSize, "%.*f", digits, shown);
            break;
    }
    return unit->text;
}

void PutFreqValue(uint8_t* p, const FreqValue& f) {
    PutLE32(p, uint32_t(f.count));
    PutLEDouble(p + 4, f.hz);
}

// Both fields are taken as stored; hz is not recomputed from count, so the two may differ by the
// rounding HzToCount made.
FreqValue GetFreqValue(const uint8_t* p) {
    FreqValue f;
    f.count = int32_t(GetLE32(p));
    f.hz = GetLEDouble(p + 4);
    return f;
}

double CountSize(int base) { return base == 1 ? kCount1024 : kCount1000; }

void CountToHz(FreqValue& f, int base) { f.hz = double(f.count) * CountSize(base); }

// f.hz keeps the exact request while the count is rounded: at base 1, 0.0002 Hz is 0.8192 counts
// and becomes 1, which CountToHz would turn into 0.000244140625 Hz.
void HzToCount(FreqValue& f, double hz, int base) {
    f.hz = hz;
    double q = hz / CountSize(base);
    // The cast below truncates toward zero, so the half must carry the sign of q.
    q += q > 0.0 ? 0.5 : -0.5;
    // A frequency beyond the count's range takes the nearest count instead of an
    // undefined conversion.
    if (std::isnan(q))
        f.count = 0;
    else if (q >= 2147483647.0)
        f.count = INT32_MAX;
    else if (q <= -2147483648.0)
        f.count = INT32_MIN;
    else
        f.count = int32_t(q);
}

float Log10f(float x) { return float(std::log10(double(x))); }

int32_t SpanCount(int s, bool rate) {
    if (s < 0) s = 0;  // an index from a damaged file must not make the shift undefined
    if (s > kMaxSpanIndex) s = kMaxSpanIndex;
    // Index 19 gives the full count and each step down halves it; index 0 leaves 800 counts for a
    // span and 2048 for a rate.
    return (rate ? kFullRateCount : kFullSpanCount) >> (kMaxSpanIndex - s);
}

double SampleInterval(int s, int base, bool rate, bool zoomed) {
    double t = base == 1 ? 1.0 / 262144.0 : 1.0 / 256000.0;
    double interval = std::ldexp(t, kMaxSpanIndex - s);
    // At base 1, index 18 gives 1/131072 s, or 1/65536 s for a zoomed span. A rate setting already
    // names the sampling rate, so zoom leaves it alone.
    if (!rate && zoomed) interval *= 2.0;
    return interval;
}

double Linewidth(int s, int lines, int base) { return std::ldexp(CountSize(base), s - lines + 3); }

const float octaveBands[kOctaveBandEntries] = {
    40000.0f, 32000.0f, 25000.0f, 20000.0f, 16000.0f, 12500.0f, 10000.0f, 8000.0f, 6300.0f, 5000.0f,
    4000.0f,  3150.0f,  2500.0f,  2000.0f,  1600.0f,  1250.0f,  1000.0f,  800.0f,  630.0f,  500.0f,
    400.0f,   315.0f,   250.0f,   200.0f,   160.0f,   125.0f,   100.0f,   80.0f,   63.0f,   50.0f,
    40.0f,    31.5f,    25.0f,    20.0f,    16.0f,    12.5f,    10.0f,    8.0f,    6.3f,    5.0f,
    4.0f,     3.15f,    2.5f,     2.0f,     1.6f,     1.25f,    1.0f,     0.8f,    0.63f,   0.5f,
    0.4f,     0.315f,   0.25f,    0.2f,     0.16f,    0.125f,   0.1f,     0.08f,   0.063f,  0.05f,
    0.04f,    0.0315f,  0.025f,   0.02f,    0.016f,   0.0125f,  0.01f,    0.008f,  0.0063f};

// Within an octave the table runs upper, centre, lower: octave 5 holds 1250, 1000 and 800. Full
// octaves ignore upper, and a resolution other than 0 or 2 is handled as third octaves.
double OctaveBand(int octave, bool upper, int resolution) {
    if (octave < 0) octave = 0;
    if (octave >= kOctaveCount) octave = kOctaveCount - 1;
    // Twelfths start from exact halvings of 32000, not the nominal table: octave 9 uses 62.5 where
    // the table has 63.
    if (resolution == 2)
        return (32000.0 / std::ldexp(1.0, octave)) * (upper ? 1.3739536526928 : 0.72782658864811) *
               1.12246886;
    if (resolution == 0) return octaveBands[3 * octave + 1];
    return octaveBands[upper ? 3 * octave : 3 * octave + 2];
}

int16_t OutOfRange16(int16_t x, int16_t lowest, int16_t highest) {
    return (x < lowest || x > highest) ? 1 : 0;
}

// Both limits count as inside, and a NaN returns 0 because it fails both comparisons.
int16_t CompareRange(double x, double lowest, double highest) {
    if (x < lowest) return 1;
    if (x > highest) return 2;
    return 0;
}
