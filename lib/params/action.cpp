// The parameter objects: their texts and binary forms, the settings lists with their
// registration and sorting, the list block of the settings files, the layout checksums
// and the listing paolst.txt. The catalogue itself is built in catalogue.cpp.
#include "params/action.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"

namespace {

// A setting of no channel (0xFF) takes channel 1's settings.
int ChIdx(uint8_t chan) { return chan == 1 ? 1 : 0; }

// The settings other kinds take their texts from; the defaults of the catalogue when
// no catalogue is built.
int BaseOf(uint8_t chan, int16_t side) {
    // The side is passed on to the catalogue value, so a recalled setting is scaled with the
    // recalled base frequency and a live one with the live base frequency. LinesOf and
    // ResolutionOf do the same.
    return ListsBuilt() ? cat::BaseFreq(ChIdx(chan)).value(side) : 1;
}
int LinesOf(uint8_t chan, int16_t side) {
    return ListsBuilt() ? cat::FftLines(ChIdx(chan)).value(side) : 2;
}
int ResolutionOf(uint8_t chan, int16_t side) {
    return ListsBuilt() ? cat::OctaveResolution(ChIdx(chan)).value(side) : 1;
}

// A float or double as an int the way a truncating conversion gives it, limited to the
// range of int so that a value from a damaged file cannot make the conversion undefined.
int TruncToInt(double x) {
    // A NaN compares false with both limits below and would reach the cast, so it has to be caught
    // first.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and a
    // minus sign in front would apply to a wider type.
    if (x <= -2147483648.0) return -2147483647 - 1;
    return int(x);
}

// The conversion character of the first conversion of a printf format ('%%' skipped).
char ConversionOf(const char* fmt) {
    // For "%5.02f %%" the scan stops at the first '%', skips "5.02" and returns 'f'. For "%%" p
    // already stands on the second '%' when the loop steps on, so that one is not taken as a new
    // conversion. A lone '%' at the end gives 0. The test of *p before strchr is needed because
    // strchr also finds the NUL that ends its set.
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0123456789.*hlLqjzt", *p)) ++p;
        return *p;
    }
    return 0;
}

// Reads n bytes into b only when all of them arrive: a failed read (a block cut short)
// leaves the value as it was, never filled with whatever the file object returned.
int16_t ReadOver(FileSocket* file, uint8_t* b, int n) {
    // The stack buffer serves up to 256 bytes and the vector is sized only for longer values, such
    // as a PaoString of capacity 300 with its 301 bytes. The status of the read goes back
    // unchanged, so callers can OR several of them together.
    uint8_t tmp[256];
    std::vector<uint8_t> big;
    uint8_t* dst = tmp;
    if (n > int(sizeof tmp)) big.resize(size_t(n)), dst = big.data();
    int16_t st = file->read(dst, n);
    if (st == 0) std::memcpy(b, dst, size_t(n));
    return st;
}

int16_t Put16(FileSocket* file, int16_t v) {
    uint8_t b[2];
    PutLE16(b, uint16_t(v));
    return file->write(b, 2);
}
int16_t Get16(FileSocket* file, int16_t* v) {
    uint8_t b[2];
    // The buffer starts out with the current value. ReadOver leaves it alone on failure, so
    // decoding it afterwards gives the old value back and *v needs no separate error path. Get32
    // and GetFreq work the same way.
    PutLE16(b, uint16_t(*v));
    int16_t st = ReadOver(file, b, 2);
    *v = int16_t(GetLE16(b));
    return st;
}
int16_t Put32(FileSocket* file, uint32_t v) {
    uint8_t b[4];
    PutLE32(b, v);
    return file->write(b, 4);
}
int16_t Get32(FileSocket* file, uint32_t* v) {
    uint8_t b[4];
    PutLE32(b, *v);
    int16_t st = ReadOver(file, b, 4);
    *v = GetLE32(b);
    return st;
}
uint32_t FloatBits(float f) {
    uint32_t u;
    // Copying the bytes keeps the exact bit pattern, NaNs included, where a pointer cast would
    // break the aliasing rules.
    std::memcpy(&u, &f, 4);
    return u;
}
float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
int16_t PutFreq(FileSocket* file, const FreqValue& f) {
    uint8_t b[kFreqValueBytes];
    PutFreqValue(b, f);
    return file->write(b, kFreqValueBytes);
}
int16_t GetFreq(FileSocket* file, FreqValue* f) {
    uint8_t b[kFreqValueBytes];
    PutFreqValue(b, *f);
    int16_t st = ReadOver(file, b, kFreqValueBytes);
    *f = GetFreqValue(b);
    return st;
}
int16_t Bytes(FileSocket* file, int16_t write, uint8_t* b, int n) {
    // One call serves both directions, so a serialize method can list its fixed areas once and the
    // written and read layouts cannot drift apart. The length is narrowed to 16 bits when writing.
    return write ? file->write(b, uint16_t(n)) : ReadOver(file, b, n);
}

// Construction number of the next object. WriteListing prints it as part of an object's identity,
// so the order in which the catalogue constructs its objects shows in the listing.
uint16_t nextSerial = 0;

// The layout checksums as last computed, for the listing.
uint32_t lastWinHdrSum = 0;
// Both sums stay 0 until TestLayoutSums runs, and ClearLists sets them back to 0.
uint32_t lastFullLstSum = 0;

}  // namespace

// ---- Pao -----------------------------------------------------------------------------

Pao* Pao::element(int16_t index) { return index == 1 && twin ? twin : this; }

// ---- PaoChoice -----------------------------------------------------------------------

PaoChoice::PaoChoice(int16_t initial, int16_t maxi, OptionList opts, uint16_t flags, uint16_t attr,
                     uint8_t ch, int16_t mini)
    : Pao(ch), maximum(maxi), minimum(mini), options(opts) {
    // Registration happens while a derived class such as PaoRangedChoice is still unconstructed.
    // That works because RegisterPao just stores the pointer; a virtual call on the object from
    // there would reach the base version.
    serial = nextSerial++;
    v.set(initial);
    RegisterPao(this, attr, flags, paoGrowth);
}

const char* PaoChoice::text(int16_t, int16_t side) {
    int16_t ix = v.get(side);
    // The index may come straight from a file, so it is checked on each call instead of when it is
    // read. An index outside the options gives an empty text.
    if (!options.text || ix < 0 || ix >= options.count) return "";
    return options.text[ix];
}

// A non-zero side means the live side, which has two copies: writing takes stored, reading fills
// live and then brings stored into line. The recalled side has a single copy. The other serialize
// methods with PaoSides values follow this pattern.
int16_t PaoChoice::serialize(FileSocket* file, int16_t write, int16_t side) {
    if (write) return Put16(file, side ? v.stored : v.recalled);
    int16_t& dst = side ? v.live : v.recalled;
    int16_t st = Get16(file, &dst);
    if (side) v.stored = v.live;
    return st;
}

// ---- PaoRangedChoice -----------------------------------------------------------------

PaoRangedChoice::PaoRangedChoice(int16_t initial, int16_t maxi, OptionList opts, uint16_t flags,
                                 uint16_t attr, uint8_t ch, int16_t mini, RangeTable table,
                                 int16_t initialRow)
    : PaoChoice(initial, maxi, opts, flags, attr, ch, mini), ranges(table) {
    r.stored = r.live = r.recalled = initialRow;
    // With a valid row its limits replace the ones handed to PaoChoice, and the row remembers the
    // initial choice as its last used one. With a row outside the table the limits from the
    // constructor call stay.
    if (initialRow >= 0 && initialRow < ranges.count) {
        RangeRow& row = ranges.rows[initialRow];
        minimum = row.lowest;
        maximum = row.highest;
        row.lastUsed = v.live;
    }
}

int16_t PaoRangedChoice::serialize(FileSocket* file, int16_t write, int16_t side) {
    // The choice comes first and the row number second, two bytes each. The row is transferred
    // even after the choice failed, and both statuses are ORed into one set of error bits.
    int16_t st = PaoChoice::serialize(file, write, side);
    if (write) return int16_t(st | Put16(file, side ? r.stored : r.recalled));
    int16_t& dst = side ? r.live : r.recalled;
    st |= Get16(file, &dst);
    // Only a live read touches lastUsed; reading a recalled setting must not change what the live
    // rows remember.
    if (side) {
        r.stored = r.live;
        // A row number outside the table is the file's fault: the table stays as it is.
        if (r.stored >= 0 && r.stored < ranges.count) ranges.rows[r.stored].lastUsed = v.stored;
    }
    return st;
}

// ---- PaoUnitsChoice ------------------------------------------------------------------

extern RangeTable unitsRanges;  // catalogue.cpp: the one units table of both channels

// Starts with choice 4 in row 0. The limits 0 and 12 hold only when the table has no row 0, since
// PaoRangedChoice otherwise takes the limits of that row.
PaoUnitsChoice::PaoUnitsChoice(OptionList opts, uint8_t ch, uint16_t flags, uint16_t attr)
    : PaoRangedChoice(4, 12, opts, flags, attr, ch, 0, unitsRanges, 0) {}

// ---- PaoMeasurement ------------------------------------------------------------------

uint8_t measDescr[kMeasDescriptors][kMeasDescrBytes];

namespace {
// Takes the place of a descriptor when the measurement index lies outside the table, both for
// descriptor() and for writing.
const uint8_t kZeroDescr[kMeasDescrBytes] = {};
// Covers the first 25 bytes of area39; the constructor clears the whole area beforehand, so the
// rest starts as zeros.
const uint8_t kArea39Initial[25] = {0x00, 0x00, 0x03, 0x03, 0x03, 0x03, 0x07, 0x01, 0x00,
                                    0x00, 0x00, 0x03, 0x03, 0x03, 0x03, 0x03, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x03};
bool DescrIndexOk(int16_t ix) { return ix >= 0 && ix < kMeasDescriptors; }
}  // namespace

extern const char* const measOptions[kMeasCount];
extern RangeTable measRanges[2];

PaoMeasurement::PaoMeasurement(uint8_t ch, int16_t initial, int16_t initialRow, uint16_t flags,
                               uint16_t attr)
    : PaoRangedChoice(initial, 39, measOptions, flags, attr, ch, 0, measRanges[ChIdx(ch)],
                      initialRow) {
    std::memset(area39, 0, sizeof area39);
    std::memcpy(area39, kArea39Initial, sizeof kArea39Initial);
    std::memset(area156, 0, sizeof area156);
}

const uint8_t* PaoMeasurement::descriptor(int16_t side) const {
    // The recalled side has one row per channel, placed after the first kMeasCount rows. A
    // recalled descriptor therefore does not overwrite the live one of the same measurement.
    if (!side) return measDescr[kMeasCount + ChIdx(chan)];
    return DescrIndexOk(v.live) ? measDescr[v.live] : kZeroDescr;
}

int16_t PaoMeasurement::serialize(FileSocket* file, int16_t write, int16_t side) {
    // The extended flag works for one transfer: it is taken over and cleared here, so a caller
    // that wants the two large areas has to set it before each call. Reading needs the same
    // setting as the writing had, because nothing in the stream says whether the areas follow.
    uint8_t wasExtended = extended;
    extended = 0;
    int16_t st = PaoRangedChoice::serialize(file, write, side);
    uint8_t scratch[kMeasDescrBytes];
    if (write) {
        // An index outside the table still writes its ten bytes: zeros.
        int16_t ix = side ? v.stored : v.recalled;
        // The index written is the stored one, and the descriptor goes with that index, so the
        // pair in the file belongs together even when live differs from stored.
        std::memcpy(scratch, DescrIndexOk(ix) ? measDescr[ix] : kZeroDescr, sizeof scratch);
        st |= file->write(scratch, kMeasDescrBytes);
    } else {
        // The ten bytes are consumed whatever the index; outside the table they are
        // read into a scratch buffer and dropped.
        uint8_t* dst = scratch;
        // v.live is the index PaoRangedChoice::serialize has just read, so the bytes go to the row
        // of the measurement named in the file. Picking the row before that call would overwrite
        // the descriptor of the previous measurement.
        if (!side)
            dst = measDescr[kMeasCount + ChIdx(chan)];
        else if (DescrIndexOk(v.live))
            dst = measDescr[v.live];
        else
            std::memset(scratch, 0, sizeof scratch);
        st |= ReadOver(file, dst, kMeasDescrBytes);
    }
    // The areas exist once per object and not per side, so reading a recalled setting with the
    // flag set replaces them too.
    if (wasExtended) {
        st |= Bytes(file, write, area39, sizeof area39);
        st |= Bytes(file, write, area156, sizeof area156);
    }
    return st;
}

// ---- PaoViewType ---------------------------------------------------------------------

namespace {
// Nine texts for the indexes 0 to 8; the constructor passes 8 as the maximum, and the two must
// change together.
const char* const kViewOptions[] = {"Log Mag", "Linear Mag",   "Mag2",    "Real Part", "Imag. Part",
                                    "Phase",   "Unwrp. Phase", "Nyquist", "Nichols"};
const uint8_t kArea18Initial[18] = {0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00, 0x04, 0x00};
const float kArea88Initial[22] = {-100, 100,  0,   1,     0,    1,    -1,  2,  -1, 2,  -180,
                                  360,  -180, 360, -0.1f, 0.2f, -100, 100, -1, 1,  -5, 10};
}  // namespace

PaoViewType::PaoViewType(uint8_t ch, uint16_t flags, uint16_t attr)
    : PaoChoice(0, 8, kViewOptions, flags, attr, ch) {
    std::memcpy(area18, kArea18Initial, sizeof area18);
    // The floats are kept as little-endian bytes, the form in which serialize moves them, so no
    // conversion is needed there. Entry 3 lies at offset 12, and the 22 entries fill 88 bytes.
    for (int i = 0; i < 22; ++i) PutLEFloat(area88 + 4 * i, kArea88Initial[i]);
}

int16_t PaoViewType::serialize(FileSocket* file, int16_t write, int16_t side) {
    // The index has a live and a recalled side, the two areas do not: reading with side 0 replaces
    // the same bytes that a live read fills.
    int16_t st = PaoChoice::serialize(file, write, side);
    st |= Bytes(file, write, area18, sizeof area18);
    st |= Bytes(file, write, area88, sizeof area88);
    return st;
}

// ---- PaoSpan, PaoRate ----------------------------------------------------------------

PaoSpan::PaoSpan(int16_t initial, int16_t maxi, uint16_t flags, uint16_t attr, uint8_t ch)
    : PaoChoice(initial, maxi, OptionList(), flags, attr, ch) {}

PaoRate::PaoRate(int16_t initial, int16_t maxi, uint16_t flags, uint16_t attr, uint8_t ch)
    : PaoSpan(initial, maxi, flags, attr, ch) {
    // Selects the rate variant of SpanCount in text() and the full scale of 262144 or 256000 Hz in
    // SetSpanFromHz. It is set after the base constructor has registered the object.
    isRate = 1;
}

const char* PaoSpan::text(int16_t, int16_t side) {
    int16_t ix = v.get(side);
    buf[0] = 0;
    if (ix < 0 || ix > kMaxSpanIndex) return buf;  // no span of a damaged index
    int32_t count = SpanCount(ix, isRate != 0);
    int base = BaseOf(chan, side);
    if (scaled) {
        int lines = LinesOf(chan, side);
        // Shifting a 32-bit count by its width or more, or by a negative number, is undefined, so
        // a line setting outside 0 to 30 leaves the count unshifted.
        if (lines >= 0 && lines < 31) count >>= lines;
        count /= 100;
        if (scaled == 2) {
            FreqValue f{count, 0.0};
            CountToHz(f, base);
            // A count that came down to 0 Hz has no reciprocal and is shown as zero time.
            EngFormat(buf, f.hz != 0.0 ? 1.0 / f.hz : 0.0, timeUnits, 3, 0, sizeof buf);
            return buf;
        }
    }
    FreqValue f{count, 0.0};
    CountToHz(f, base);
    EngFormat(buf, f.hz, freqUnits, 4, 0, sizeof buf);
    return buf;
}

int16_t PaoSpan::serialize(FileSocket* file, int16_t write, int16_t side) {
    int16_t st = PaoChoice::serialize(file, write, side);
    uint8_t b[16];
    if (write) {
        int lines = LinesOf(chan, side);
        double lw = Linewidth(side ? v.stored : v.recalled, lines, BaseOf(chan, side));
        PutLEDouble(b, std::ldexp(lw * 128.0, lines));
        PutLEDouble(b + 8, lw);
        return int16_t(st | file->write(b, 16));
    }
    return int16_t(st | file->read(b, 16));  // derived on writing, ignored on reading
}

// ---- PaoOctaveSpan -------------------------------------------------------------------

PaoOctaveSpan::PaoOctaveSpan(int16_t initial, int16_t maxi, uint16_t flags, uint16_t attr,
                             uint8_t ch)
    : PaoChoice(initial, maxi, OptionList(), flags, attr, ch) {
    // v is the index of the top band and b that of the bottom band, as text() uses them; the
    // bottom starts at 11 whatever top the caller gives.
    b.set(11);
}

const char* PaoOctaveSpan::text(int16_t, int16_t side) {
    int res = ResolutionOf(chan, side);
    int16_t topIx = v.get(side), bottomIx = b.get(side);
    buf[0] = 0;
    if (res < 0 || res > 2 || topIx < 0 || topIx >= kOctaveCount || bottomIx < 0 ||
        bottomIx >= kOctaveCount)
        return buf;  // indexes of a damaged file have no band
    int digits = res == 2 ? 6 : 4;
    char lo[kEngOutSize], hi[kEngOutSize];
    EngFormat(lo, OctaveBand(bottomIx, false, res), freqUnits, digits, 0);
    EngFormat(hi, OctaveBand(topIx, true, res), freqUnits, digits, 0);
    std::snprintf(buf, sizeof buf, "%s --> %s", lo, hi);
    return buf;
}

int16_t PaoOctaveSpan::serialize(FileSocket* file, int16_t write, int16_t side) {
    int16_t st = PaoChoice::serialize(file, write, side);
    // The top index, written by PaoChoice, comes before the bottom index in the file.
    if (write) return int16_t(st | Put16(file, side ? b.stored : b.recalled));
    int16_t& dst = side ? b.live : b.recalled;
    st |= Get16(file, &dst);
    if (side) b.stored = b.live;
    return st;
}

// ---- PaoInt, PaoHarmonic -------------------------------------------------------------

PaoInt::PaoInt(int16_t initial, const char* fmt, int16_t maxi, int16_t mini, int16_t stp,
               uint16_t flags, uint16_t attr, uint8_t ch)
    : Pao(ch), format(fmt), step(stp), maximum(maxi), minimum(mini) {
    serial = nextSerial++;
    v.set(initial);
    // The value must be set before it is printed, since print takes the number from v.
    print(dLive);
    RegisterPao(this, attr, flags, paoGrowth);
}

void PaoInt::print(int16_t side) {
    char* out = side ? liveText : recalledText;
    // The format must hold one conversion for an int. The size of liveText bounds both buffers, so
    // recalledText may not be made the shorter one.
    std::snprintf(out, sizeof liveText, format, int(v.get(side)));
}

void PaoInt::set(int16_t x) {
    v.set(x);
    print(dLive);
}

const char* PaoInt::text(int16_t, int16_t side) {
    // Printing anew on each call picks up a value that was written to v directly. PaoLong::text
    // and PaoFloat::text skip this and return what set or serialize printed last.
    print(side);
    return side ? liveText : recalledText;
}

int16_t PaoInt::serialize(FileSocket* file, int16_t write, int16_t side) {
    if (write) return Put16(file, side ? v.stored : v.recalled);
    int16_t& dst = side ? v.live : v.recalled;
    int16_t st = Get16(file, &dst);
    if (side) v.stored = v.live;
    print(side);
    return st;
}

// Ignores the side and returns the live text as last printed, without printing again; only the
// value 0 gets a name instead of a number.
const char* PaoHarmonic::text(int16_t, int16_t) { return v.live == 0 ? "Fundamental" : liveText; }

// ---- PaoLong, PaoTime ----------------------------------------------------------------

PaoLong::PaoLong(int32_t initial, const char* fmt, int32_t maxi, int32_t mini, int32_t stp,
                 uint16_t flags, uint16_t attr, uint8_t ch)
    : Pao(ch), format(fmt), step(stp), maximum(maxi), minimum(mini) {
    serial = nextSerial++;
    v.set(initial);
    print(dLive);
    RegisterPao(this, attr, flags, paoGrowth);
}

void PaoLong::print(int16_t side) {
    char* out = side ? liveText : recalledText;
    // The cast to long fits a format with an l length, such as "%ld". An int32_t passed there
    // would not match where long has 64 bits.
    std::snprintf(out, sizeof liveText, format, long(v.get(side)));
}

void PaoLong::set(int32_t x) {
    v.set(x);
    print(dLive);
}

const char* PaoLong::text(int16_t, int16_t side) { return side ? liveText : recalledText; }

int16_t PaoLong::serialize(FileSocket* file, int16_t write, int16_t side) {
    if (write) return Put32(file, uint32_t(side ? v.stored : v.recalled));
    int32_t& dst = side ? v.live : v.recalled;
    // The value passes through an unsigned word and back with its bits intact: -1 travels as four
    // bytes of 0xFF and returns as -1.
    uint32_t u = uint32_t(dst);
    int16_t st = Get32(file, &u);
    dst = int32_t(u);
    if (side) v.stored = v.live;
    print(side);
    return st;
}

const char* PaoTime::text(int16_t, int16_t side) {
    // The value counts in 256ths, so 384 is shown as 1.5. Both sides print into liveText, which
    // means that asking for one side's text overwrites the text returned for the other.
    EngFormat(liveText, v.get(side) / 256.0, timeUnits, 5, 0, sizeof liveText);
    return liveText;
}

// ---- PaoFloat and its kinds ----------------------------------------------------------

PaoFloat::PaoFloat(float initial, const char* fmt, float maxi, float mini, float stp,
                   uint16_t flags, uint16_t attr, uint8_t ch)
    : Pao(ch), format(fmt), step(stp), maximum(maxi), minimum(mini) {
    serial = nextSerial++;
    // The format decides how print passes the value: handing a double to "%d" is undefined, so an
    // integer conversion gets the value through TruncToInt.
    char conv = fmt ? ConversionOf(fmt) : 0;
    intFormat = conv == 'd' || conv == 'i';
    v.set(initial);
    if (format) PaoFloat::print(dLive);
    RegisterPao(this, attr, flags, paoGrowth);
}

void PaoFloat::print(int16_t side) {
    char* out = side ? liveText : recalledText;
    // Without a format the text is empty. PaoFloatUnits passes none and prints through its unit
    // table instead.
    if (!format) {
        out[0] = 0;
    } else if (intFormat) {
        std::snprintf(out, sizeof liveText, format, TruncToInt(v.get(side)));
    } else {
        std::snprintf(out, sizeof liveText, format, double(v.get(side)));
    }
}

void PaoFloat::set(float x) {
    v.set(x);
    print(dLive);
}

const char* PaoFloat::text(int16_t, int16_t side) { return side ? liveText : recalledText; }

int16_t PaoFloat::serialize(FileSocket* file, int16_t write, int16_t side) {
    if (write) return Put32(file, FloatBits(side ? v.stored : v.recalled));
    float& dst = side ? v.live : v.recalled;
    // Starting from the present bits means that a failed Get32 puts the same float back, after
    // which stored and the text are still brought into line with it.
    uint32_t u = FloatBits(dst);
    int16_t st = Get32(file, &u);
    dst = BitsFloat(u);
    if (side) v.stored = v.live;
    print(side);
    return st;
}

const char* PaoFloatLive::text(int16_t, int16_t) {
    // Prints the live value whatever side is asked for, so a value written directly to v.live
    // shows without a call of set.
    print(dLive);
    return liveText;
}

PaoFloatUnits::PaoFloatUnits(float initial, float maxi, float mini, float stp, uint16_t flags,
                             uint16_t attr, uint8_t ch, const UnitEntry* table)
    : PaoFloat(initial, nullptr, maxi, mini, stp, flags, attr, ch), units(table) {
    // The base constructor had no format and printed nothing, and units is not set until that
    // constructor has returned, so the first text has to be made here.
    print(dLive);
}

void PaoFloatUnits::print(int16_t side) {
    char* out = side ? liveText : recalledText;
    EngFormat(out, v.get(side), units, 5, 0, sizeof liveText);
}

const char* PaoFloatUnits::text(int16_t, int16_t side) {
    print(side);
    return side ? liveText : recalledText;
}

PaoEuPerVolt::PaoEuPerVolt(float initial, const char* fmt, float maxi, float mini, float stp,
                           uint16_t flags, uint16_t attr, uint8_t ch)
    : PaoFloat(initial, fmt, maxi, mini, stp, flags, attr, ch) {}

const char* PaoEuPerVolt::text(int16_t, int16_t side) {
    char* out = side ? liveText : recalledText;
    // Works from the live value for either side; the side only picks the buffer. A value of 10
    // gives 0.1 V/EU and 20 dB, and both derived members are recomputed on each call, whichever
    // form euMode shows.
    float euPerVolt = v.live;
    voltsPerEu = 1.0f / euPerVolt;
    dbEuPerVolt = float(20.0 * std::log10(double(euPerVolt)));
    if (euMode == 0)
        std::snprintf(out, sizeof liveText, " %.4g EU/V", double(euPerVolt));
    else if (euMode == 1)
        std::snprintf(out, sizeof liveText, " %.4g V/EU", double(voltsPerEu));
    else
        std::snprintf(out, sizeof liveText, " %.4g dB(EU/V)", double(dbEuPerVolt));
    return out;
}

// ---- PaoString -----------------------------------------------------------------------

namespace {
// capacity + 1 bytes move with the value; one more NUL that never moves keeps a text
// read from a file terminated.
char* NewTextBuffer(int16_t capacity) {
    // With capacity 8 the buffer has 10 bytes, of which serialize moves 9. If a file fills all 9
    // with characters, the tenth still ends the text, and a text of that length plus its NUL just
    // fits the other buffers.
    char* p = new char[size_t(capacity) + 2];
    std::memset(p, 0, size_t(capacity) + 2);
    return p;
}
}  // namespace

PaoString::PaoString(uint8_t ch, int16_t cap, const char* initial, uint16_t flags, uint16_t attr)
    : Pao(ch), capacity(cap < 0 ? 0 : cap) {
    // The buffers are sized by capacity, which the initializer list has already limited to 0 or
    // more, and they must exist before set copies the initial text into them.
    serial = nextSerial++;
    liveText = NewTextBuffer(capacity);
    recalledText = NewTextBuffer(capacity);
    storedText = NewTextBuffer(capacity);
    set(initial);
    RegisterPao(this, attr, flags, paoGrowth);
}

PaoString::~PaoString() {
    delete[] liveText;
    delete[] recalledText;
    delete[] storedText;
}

void PaoString::set(const char* s) {
    // Clearing first makes a shorter text end cleanly and gives strncpy its terminator when s
    // fills the capacity; longer texts are cut. A null s gives an empty text. s must not point
    // into storedText, which is wiped before the copy, while liveText may be passed.
    std::memset(storedText, 0, size_t(capacity) + 1);
    if (s) std::strncpy(storedText, s, size_t(capacity));
    std::memcpy(liveText, storedText, size_t(capacity) + 1);
}

const char* PaoString::text(int16_t, int16_t side) { return side ? liveText : recalledText; }

int16_t PaoString::serialize(FileSocket* file, int16_t write, int16_t side) {
    int n = capacity + 1;
    if (write) return file->write(side ? storedText : recalledText, uint16_t(n));
    char* dst = side ? liveText : recalledText;
    int16_t st = ReadOver(file, reinterpret_cast<uint8_t*>(dst), n);
    // The copy ends with the terminator of the live text. That is at most capacity + 2 bytes, the
    // full size of storedText, thanks to the extra NUL.
    if (side) std::memcpy(storedText, liveText, std::strlen(liveText) + 1);
    return st;
}

// ---- PaoFloatPair --------------------------------------------------------------------

PaoFloatPair::PaoFloatPair(uint8_t ch, int16_t flg, float a, float b, uint16_t flags, uint16_t attr)
    : Pao(ch), flag(flg) {
    serial = nextSerial++;
    // The floats are held as their bit patterns, so serialize can pass them through Put32 and
    // Get32 without converting.
    first.set(FloatBits(a));
    second.set(FloatBits(b));
    RegisterPao(this, attr, flags, paoGrowth);
}

const char* PaoFloatPair::text(int16_t, int16_t) { return "-\x0E"; }

int16_t PaoFloatPair::serialize(FileSocket* file, int16_t write, int16_t side) {
    if (write) {
        int16_t st = Put32(file, side ? first.stored : first.recalled);
        return int16_t(st | Put32(file, side ? second.stored : second.recalled));
    }
    int16_t st = Get32(file, side ? &first.live : &first.recalled);
    st |= Get32(file, side ? &second.live : &second.recalled);
    if (side) {
        first.stored = first.live;
        second.stored = second.live;
    }
    return st;
}

// ---- PaoFreq, PaoFreqSet -------------------------------------------------------------

PaoFreq::PaoFreq(uint8_t ch, int32_t initialCount, uint16_t flags, uint16_t attr) : Pao(ch) {
    serial = nextSerial++;
    v.set(FreqValue{initialCount, 0.0});
    RegisterPao(this, attr, flags, paoGrowth);
}

const char* PaoFreq::text(int16_t, int16_t side) {
    FreqValue& f = side ? v.live : v.recalled;
    // Fills in the hz part of the object itself from the count, because the base frequency may
    // have changed since the last call.
    CountToHz(f, BaseOf(chan, side));
    EngFormat(buf, f.hz, freqUnits, 10, 0, sizeof buf);
    return buf;
}

int16_t PaoFreq::serialize(FileSocket* file, int16_t write, int16_t side) {
    if (write) return PutFreq(file, side ? v.stored : v.recalled);
    int16_t st = GetFreq(file, side ? &v.live : &v.recalled);
    if (side) v.stored = v.live;
    return st;
}

PaoFreqSet::PaoFreqSet(uint8_t ch, uint16_t flags, uint16_t attr) : Pao(ch) {
    serial = nextSerial++;
    // The three counts start out consistent: the centre 0x0C800000 is half of the end 0x19000000,
    // and the start is 0.
    centre.set(FreqValue{0x0C800000, 0.0});
    start.set(FreqValue{0, 0.0});
    end.set(FreqValue{0x19000000, 0.0});
    RegisterPao(this, attr, flags, paoGrowth);
}

PaoSides<FreqValue>& PaoFreqSet::value(int16_t which) {
    // 1 is the centre, 2 the end, and other numbers fall to the start. text() therefore checks
    // shown itself before calling this.
    return which == 1 ? centre : which == 2 ? end : start;
}
const PaoSides<FreqValue>& PaoFreqSet::value(int16_t which) const {
    return which == 1 ? centre : which == 2 ? end : start;
}

const char* PaoFreqSet::text(int16_t width, int16_t side) {
    buf[0] = 0;
    if (shown < 0 || shown > 2) return buf;
    PaoSides<FreqValue>& s = value(shown);
    FreqValue& f = side ? s.live : s.recalled;
    CountToHz(f, BaseOf(chan, side));
    EngFormat(buf, f.hz, freqUnits, width > 140 ? 10 : 8, 0, sizeof buf);
    return buf;
}

int16_t PaoFreqSet::serialize(FileSocket* file, int16_t write, int16_t side) {
    // The file order is centre, start, end, which differs from the numbering 0 start, 1 centre, 2
    // end that shown and value() use.
    PaoSides<FreqValue>* order[3] = {&centre, &start, &end};
    int16_t st = 0;
    if (write) {
        int base = BaseOf(chan, side);
        for (PaoSides<FreqValue>* s : order) {
            FreqValue& f = side ? s->stored : s->recalled;
            // Each hz part is recomputed before it is written, so the file carries hertz that
            // match its counts at the current base frequency. The objects are changed by this too.
            CountToHz(f, base);
            st |= PutFreq(file, f);
        }
        return st;
    }
    for (PaoSides<FreqValue>* s : order) {
        st |= GetFreq(file, side ? &s->live : &s->recalled);
        if (side) s->stored = s->live;
    }
    return st;
}

// ---- PaoAmplitude --------------------------------------------------------------------

PaoAmplitude::PaoAmplitude(int32_t initial, int16_t percent, uint16_t flags, uint16_t attr)
    : Pao(0), isPercent(percent) {
    serial = nextSerial++;
    set(initial);
    RegisterPao(this, attr, flags, paoGrowth);
}

// live counts tenths of a millivolt and levelDb hundredths of a dB. 10000 is 1 V: 2000 times 4
// minus 8000 gives 0. 1000 is 0.1 V and gives -2000, shown as -20.00 dBV.
void PaoAmplitude::updateLevel() {
    // levelDb = round(2000 log10(v) - 8000), limited to 16 bits (0 V has no level).
    double db = live > 0 ? std::round(2000.0 * std::log10(double(live)) - 8000.0) : -32768.0;
    // A double outside the range of int16_t must not be cast, since the result would be undefined.
    if (db < -32768.0) db = -32768.0;
    if (db > 32767.0) db = 32767.0;
    levelDb = int16_t(db);
}

void PaoAmplitude::set(int32_t x) {
    stored = live = x;
    updateLevel();
}

const char* PaoAmplitude::text(int16_t, int16_t) {
    // Shows the live value whatever the side. A percentage counts in hundredths, so 5000 prints as
    // 50.00 %. Unit 0 is millivolts, 1 volts, and other values show the level from updateLevel.
    float v = float(live);
    if (isPercent)
        std::snprintf(buf, sizeof buf, "%5.02f %%", v * 0.01);
    else if (unit == 0)
        std::snprintf(buf, sizeof buf, "%5.01f mV", v * 0.1);
    else if (unit == 1)
        std::snprintf(buf, sizeof buf, "%6.04f V", v * 0.0001);
    else
        std::snprintf(buf, sizeof buf, "%5.02f dBV", levelDb * 0.01);
    return buf;
}

int16_t PaoAmplitude::serialize(FileSocket* file, int16_t write, int16_t) {
    if (write) return Put16(file, int16_t(stored & 0xFFFF));
    int16_t low = int16_t(live & 0xFFFF);
    int16_t st = Get16(file, &low);
    // The file holds only the low 16 bits, and the high half of live is kept: live 0x00012345 with
    // 0x0010 read becomes 0x00010010. The cast to uint16_t prevents a low word of 0x8000 or more
    // from being sign-extended over the high half.
    live = int32_t((uint32_t(live) & 0xFFFF0000u) | uint16_t(low));
    stored = live;
    updateLevel();
    return st;
}

// ---- PaoComplex ----------------------------------------------------------------------

PaoComplex::PaoComplex(int16_t ix, int32_t arg) : Pao(0), index(ix), argument(arg) {
    serial = nextSerial++;
    // An object with a negative index has a serial but is in no list, so TransferList and
    // WriteListing pass it by. The low five bits of 0x4028 are 8, the User Math list. 49 - index
    // goes in above the two lowest bits and gives each index from 0 to 49 its own attr: 0x08C7 for
    // index 0, 0x0803 for index 49.
    if (index >= 0) RegisterPao(this, uint16_t(((49 - index) * 4) | 0x0803), 0x4028, paoGrowth);
}

const char* PaoComplex::text(int16_t, int16_t) {
    double re = live[0], im = live[1], x;
    switch (showAs) {
        case 0:
            x = re;
            break;
        case 1:
            x = im;
            break;
        case 2:
            x = std::sqrt(re * re + im * im);
            break;
        case 3:
            // A zero real part cannot be divided by, so the angle then follows the sign of the
            // imaginary part: 90, -90, or 0 when both parts are zero.
            if (re != 0.0)
                x = std::atan(im / re) * (180.0 / 3.14159265358979323846);
            else
                x = im > 0.0 ? 90.0 : im < 0.0 ? -90.0 : 0.0;
            break;
        default:
            AssertFail("False", __FILE__, __LINE__);
    }
    // The parts are doubles, so the magnitude may exceed the float range or overflow to infinity;
    // it is then shown as the largest float of that sign.
    if (x > FLT_MAX) x = FLT_MAX;
    if (x < -FLT_MAX) x = -FLT_MAX;
    std::snprintf(buf, sizeof buf, format, x);
    return buf;
}

int16_t PaoComplex::serialize(FileSocket* file, int16_t write, int16_t) {
    uint8_t b[16];
    if (write) {
        PutLEDouble(b, stored[0]);
        PutLEDouble(b + 8, stored[1]);
        return file->write(b, 16);
    }
    // The present pair is loaded first so that a failed read decodes back to it. The side is
    // ignored here: reading a recalled block sets live and stored as well.
    PutLEDouble(b, live[0]);
    PutLEDouble(b + 8, live[1]);
    int16_t st = ReadOver(file, b, 16);
    live[0] = GetLEDouble(b);
    live[1] = GetLEDouble(b + 8);
    stored[0] = live[0];
    stored[1] = live[1];
    return st;
}

// ---- Setting frequencies from hertz --------------------------------------------------

void SetSpanFromHz(double x, PaoSpan* object) {
    int base = cat::BaseFreq(0).value(dLive);
    double full =
        object->isRate ? (base == 1 ? 262144.0 : 256000.0) : (base == 1 ? 102400.0 : 100000.0);
    // NaN is replaced before the clamp and selects the full span.
    if (std::isnan(x)) x = full;
    x = Clamp(x, 0.001, full, nullptr);
    // n is the number of halvings from the full span down to x, and the index falls by one for
    // each, rounded to the nearest. With a full span of 102400, x 25600 gives n 2, and x 30000
    // gives about 1.77, which also rounds to 2. The clamp to at least 0.001 keeps the quotient
    // finite.
    double n = std::log10(full / x) / std::log10(2.0);
    int ix = kMaxSpanIndex - int(n + 0.5);
    if (ix < 0) ix = 0;
    if (ix > kMaxSpanIndex) ix = kMaxSpanIndex;
    object->set(int16_t(ix));
}

void SetFreqFromHz(double x, int16_t which, PaoFreqSet* object) {
    // From now on text() shows the frequency that was just set.
    object->shown = which;
    uint32_t s = uint32_t(SpanCount(cat::Span(0).value(dLive), false));
    uint32_t h = s >> 1;
    // This must come before the switch: the other two counts are derived from the one set here and
    // the live span. With a span count of 0x19000000, a centre of 0x0C800000 gives start 0 and end
    // 0x19000000.
    HzToCount(object->value(which).live, x, cat::BaseFreq(0).value(dLive));
    // Counts wrap as 32-bit words; the Hz parts are recomputed before use.
    FreqValue& c = object->centre.live;
    FreqValue& a = object->start.live;
    FreqValue& e = object->end.live;
    switch (which) {
        case 1:
            a.count = int32_t(uint32_t(c.count) - h);
            e.count = int32_t(uint32_t(c.count) + h);
            break;
        case 2:
            a.count = int32_t(uint32_t(e.count) - s);
            c.count = int32_t(uint32_t(e.count) - h);
            break;
        default:
            c.count = int32_t(uint32_t(a.count) + h);
            e.count = int32_t(uint32_t(a.count) + s);
            break;
    }
    // The live values were changed directly, so stored has to follow; serialize writes stored and
    // would otherwise put out the old frequencies.
    object->centre.stored = c;
    object->start.stored = a;
    object->end.stored = e;
}

// ---- The lists -----------------------------------------------------------------------

PaoEntry* MainPAOlist[kListCount];
int16_t listCnt[kListCount];
// Lists 1, 2, 4 and 12 hold settings of two channels. TransferList makes its second pass for these
// only.
const int16_t twoChLst[kListCount] = {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
// The titles are part of the file form, odd spellings included: TransferList writes them at the
// head of each block and compares them byte for byte on reading. SrcOffsetPresent also relies on
// the first letters of the limit and input titles.
const char* const listTitle[kListCount] = {"Debug List",
                                           "Meas Settings:",
                                           "View Settings:",
                                           "Source Settings:",
                                           "Limit Setings:",
                                           "Input Settings:",
                                           "Trigger Settings:",
                                           "General System Settings:",
                                           "User Math Settings:",
                                           "Capture Settings:",
                                           "Communications Settings:",
                                           "DRAM settings:",
                                           "File List:",
                                           "Null List"};
int16_t paoGrowth = 20;

namespace {
// Room of each list's array. It is a multiple of the growth step until SortLists trims
// the array to its count; an entry added after that grows it again, never past its end.
int32_t listRoom[kListCount];
}  // namespace

// attr comes before flags here, while the constructors take flags before attr. Both are uint16_t,
// so the compiler does not notice a swap.
void RegisterPao(Pao* object, uint16_t attr, uint16_t flags, int16_t growth) {
    // The low five bits of flags choose the list.
    int16_t listID = int16_t(flags & 0x1F);
    ASSERT((listID >= dbgLst) && (listID <= nlLst));
    if (growth < 1) growth = 1;
    int16_t n = listCnt[listID];
    if (n == 0 || !MainPAOlist[listID]) {
        delete[] MainPAOlist[listID];
        MainPAOlist[listID] = new (std::nothrow) PaoEntry[size_t(growth)];
        PaoEntry* tmp = MainPAOlist[listID];
        ASSERT(tmp);
        listRoom[listID] = growth;
        n = 0;
    } else if (n >= listRoom[listID]) {
        // Growing moves the array, so pointers into the old one, such as those from FindEntry, are
        // dead afterwards. With a growth of 20 the 21st entry moves the first 20 into an array of
        // 40.
        PaoEntry* tmp = new (std::nothrow) PaoEntry[size_t(n) + size_t(growth)];
        ASSERT(tmp);
        std::memcpy(tmp, MainPAOlist[listID], sizeof(PaoEntry) * size_t(n));
        delete[] MainPAOlist[listID];
        MainPAOlist[listID] = tmp;
        listRoom[listID] = n + growth;
    }
    MainPAOlist[listID][n] = PaoEntry{object, attr, flags};
    listCnt[listID] = int16_t(n + 1);
}

void SortLists(int16_t) {
    // The debug list and the null list are left in the order of registration.
    for (int16_t listID = measLst; listID <= fileLst; ++listID) {
        int16_t n = listCnt[listID];
        if (n == 0) continue;
        PaoEntry* tmp = new (std::nothrow) PaoEntry[size_t(n)];
        ASSERT(tmp);
        std::memcpy(tmp, MainPAOlist[listID], sizeof(PaoEntry) * size_t(n));
        delete[] MainPAOlist[listID];
        MainPAOlist[listID] = tmp;
        listRoom[listID] = n;
        PaoEntry* l = MainPAOlist[listID];
        for (int16_t ix = 0; ix < n - 1; ++ix) {
            for (int16_t j = int16_t(ix + 1); j < n; ++j) {
                // Equal priorities are an error because the sorted order is the order of the
                // objects in a file, and a tie would leave that order to chance.
                if (l[ix].priority() == l[j].priority())
                    AssertFail(
                        "MainPAOlist[listID][ix].priority != MainPAOlist[listID][j].priority",
                        __FILE__, __LINE__);
                // Puts the highest priority first. After each outer step l[ix] holds the highest
                // of what was left: 3, 9, 5 becomes 9, 3, 5 and then 9, 5, 3.
                if (l[j].priority() > l[ix].priority()) {
                    PaoEntry t = l[ix];
                    l[ix] = l[j];
                    l[j] = t;
                }
            }
        }
    }
}

void ClearLists() {
    for (int i = 0; i < kListCount; ++i) {
        // Frees the arrays of entries, not the objects they point to; those belong to whoever
        // built them.
        delete[] MainPAOlist[i];
        MainPAOlist[i] = nullptr;
        listCnt[i] = 0;
        listRoom[i] = 0;
    }
    // Starting again at 0 gives a catalogue built in the same order the same serials as before.
    nextSerial = 0;
    lastWinHdrSum = lastFullLstSum = 0;  // a new catalogue has not been checked
}

PaoEntry* FindEntry(const Pao* object) {
    // Searches the lists one entry after another. The result points into a list array and holds
    // until RegisterPao grows that list, or SortLists or ClearLists runs; an object that is not
    // registered gives null.
    for (int l = 0; l < kListCount; ++l)
        for (int i = 0; i < listCnt[l]; ++i)
            if (MainPAOlist[l][i].pao == object) return &MainPAOlist[l][i];
    return nullptr;
}

// ---- The list block ------------------------------------------------------------------

namespace {

// Whether a version-2 block of the source list holds Src Offset: the first letter of the
// next list's title lies where the block would end with it.
bool SrcOffsetPresent(FileSocket* file, int16_t groupFilter, int16_t group) {
    // Distance from the read position to the next list's title, if Src Offset and what follows it
    // are present. Without the group filter that is the limit list, with it the input list. This
    // must be asked when the read position is exactly where Src Offset would begin.
    int32_t ahead;
    char letter;
    if (!groupFilter)
        ahead = 72, letter = 'L';
    else if (group == 0)
        ahead = 50, letter = 'I';
    else if (group == 1)
        ahead = 42, letter = 'I';
    else
        return false;
    // Only a memory block can be looked into without consuming it. With another kind of file
    // object the setting counts as absent.
    MemSocket* mem = dynamic_cast<MemSocket*>(file);
    if (!mem || !mem->base || !mem->cur) return false;
    int32_t pos = int32_t(mem->cur - mem->base);
    if (pos < 0 || pos + ahead >= mem->len) return false;
    return mem->cur[ahead] == uint8_t(letter);
}

}  // namespace

// A block is the title, the version, and then for each channel pass the measurement group (with
// groupFilter) and the objects in list order, so SortLists must have run alike before writing and
// reading. ch is 0 for the first channel, 1 for the second, 2 for both. Result 0 means that title
// and version fitted; the statuses of the single objects are not collected.
int16_t TransferList(int16_t listID, FileSocket* file, int16_t write, int16_t ch, int16_t side,
                     int16_t groupFilter) {
    // Channel mode 1 needs a two-channel list; only lists 1 to 12 have blocks.
    if (listID < 0 || listID >= kListCount)
        AssertFail("(listID>dbgLst) && (listID<nlLst)", __FILE__, __LINE__);
    if (ch == 1 && !twoChLst[listID]) AssertFail("twoChLst[listID] || (ch==0)", __FILE__, __LINE__);
    if (listID == dbgLst || listID == nlLst)
        AssertFail("(listID>dbgLst) && (listID<nlLst)", __FILE__, __LINE__);
    int passes = (ch == 2 && twoChLst[listID]) ? 2 : 1;

    const char* title = listTitle[listID];
    size_t titleLen = std::strlen(title);
    if (write) {
        file->write(title, uint16_t(titleLen));
    } else {
        char got[32] = {};
        file->read(got, int32_t(titleLen));
        // The title has been consumed when the mismatch is found, so a caller that wants to try
        // something else must reposition the file itself.
        if (std::memcmp(got, title, titleLen) != 0) return 1;
    }

    PaoInt& ver = cat::PaoVer();
    int16_t liveVer = ver.value(dLive);
    // On reading, the version goes to the recalled side even when live settings are being read;
    // otherwise the block's version would replace the program's own, against which it is compared
    // next.
    ver.serialize(file, write, write ? dLive : dRecalled);
    int16_t blockVer = write ? liveVer : ver.value(dRecalled);
    // A block newer than the live version is refused here, before a single setting has been
    // changed.
    if (blockVer > liveVer) return kListTooNew;

    Pao* srcOffset = &cat::SrcOffset();
    for (int pass = 0; pass < passes; ++pass) {
        int c = (pass == 1 || ch == 1) ? 1 : 0;
        uint16_t groupBit = 0;
        int16_t group = 0;
        if (groupFilter) {
            PaoChoice& mg = cat::MeasureGroup(c);
            // The group goes ahead of the objects because it decides which of them the block
            // holds; a reader needs it to skip the same ones.
            mg.serialize(file, write, side);
            group = mg.value(side);
            // Group 3 gives the bit 0x0008. A group outside 0 to 15 gives no bit, and then only
            // objects with an empty group mask are transferred.
            groupBit = (group >= 0 && group < 16) ? uint16_t(1u << group) : 0;
        }
        for (int16_t i = 0; i < listCnt[listID]; ++i) {
            const PaoEntry& e = MainPAOlist[listID][i];
            // Writing puts out objects of all versions. When reading, an object newer than the
            // block has no bytes in it: in a block of version 2 an object of version 3 is skipped
            // and keeps its value. Src Offset in version 2 is the exception, decided by looking
            // ahead.
            if (!write) {
                if (blockVer == 2 && e.pao == srcOffset) {
                    if (!SrcOffsetPresent(file, groupFilter, group)) continue;
                } else if (e.version() > blockVer) {
                    continue;
                }
            }
            if (groupFilter && e.groupMask() != 0 && !(e.groupMask() & groupBit)) continue;
            // element(1) gives the second channel's twin, or the object itself where there is
            // none, so a shared setting is transferred in both passes.
            Pao* obj = (c == 1 && e.twoChannel()) ? e.pao->element(1) : e.pao;
            obj->serialize(file, write, side);
        }
    }
    return 0;
}

// ---- Layout checksums and listing ----------------------------------------------------

uint32_t ComputeWinHdrSum() {
    static const int order[] = {1, 3, 2, 5, 6};
    uint32_t sum = 0xB1C2D3E4u;
    for (int l : order) {
        sum ^= uint32_t(int32_t(listCnt[l]));
        for (int i = 0; i < listCnt[l]; ++i) {
            const PaoEntry& e = MainPAOlist[l][i];
            // In lists 1 and 3 only entries with flag 0x0400 count, but a skipped entry still
            // advances i and so affects the shift of those after it.
            if ((l == 1 || l == 3) && !(e.flags & 0x0400)) continue;
            // The shift makes an entry's position count, which a plain XOR would not. It wraps at
            // 32 because a shift by the full width is undefined: entry 33 is shifted by 1.
            int k = i % 32;
            sum ^= uint32_t(e.pao->size()) << k;
            sum ^= uint32_t(int32_t(e.priority())) << k;
        }
    }
    return sum;
}

uint32_t ComputeFullLstSum() {
    uint32_t sum = 0xB1C2D3E4u;
    for (int l = 1; l <= 12; ++l) {
        sum ^= uint32_t(int32_t(listCnt[l]));
        for (int i = 0; i < listCnt[l]; ++i) {
            const PaoEntry& e = MainPAOlist[l][i];
            int k = i % 32;
            sum ^= uint32_t(e.pao->size()) << k;
            // Takes in both whole words, flags in the upper half and attr in the lower, so a
            // changed bit in either alters the term, unless the shift pushes it out at the top.
            sum ^= (uint32_t(e.attr) + uint32_t(e.flags) * 65536u) << k;
        }
    }
    return sum;
}

// The mismatch lines print their sums in upper-case hexadecimal; the console is not left
// in hexadecimal afterwards, so the counts of later messages stay decimal.
void TestLayoutSums() {
    Msg("Running checksum test");
    // The sums depend on entry positions, so the lists must be complete and sorted by now. A
    // mismatch is reported and nothing is stopped; the computed values are kept for WriteListing.
    lastWinHdrSum = ComputeWinHdrSum();
    lastFullLstSum = ComputeFullLstSum();
    if (lastWinHdrSum != kWinHdrSum)
        Msg("winHdrSum(0x%X) != newWinHdrSum(0x%X)", unsigned(kWinHdrSum), unsigned(lastWinHdrSum));
    if (lastFullLstSum != kFullLstSum)
        Msg("FullLstSum(0x%X) != newFullLstSum(0x%X)", unsigned(kFullLstSum),
            unsigned(lastFullLstSum));
}

void WriteListing() { WriteListing("paolst.txt"); }

void WriteListing(const char* path) {
    Msg("Creating PAOLST.TXT");
    DiskSocket f(path);
    // open goes by the mode, so the mode has to be set first; 1 creates or replaces the file.
    f.setMode(1);
    if (f.open() != 0) {
        MsgErr("\nCannot open paolst.txt file");
        return;
    }
    char line[160];
    auto put = [&](const char* fmt, auto... args) {
        // Lines longer than the buffer are cut, not overrun.
        std::snprintf(line, sizeof line, fmt, args...);
        f.writeStr(line);
    };
    // The thirteen lists are 0 to 12: the debug list is included, the null list left out.
    put("Num. of lists: %d\r\n", 13);
    for (int l = 0; l <= 12; ++l) {
        put("%s  %d\r\n", listTitle[l], int(listCnt[l]));
        for (int i = 0; i < listCnt[l]; ++i) {
            const PaoEntry& e = MainPAOlist[l][i];
            // Identity: the object's kind and its construction number.
            put("%04X:%04X  %d,%d,%d,%d,%d,%d,%d,%d,%ld\r\n", unsigned(e.pao->kind()),
                unsigned(e.pao->serial), e.attr & 1, int(e.priority()), (e.flags >> 9) & 1,
                int(e.groupMask()), (e.flags >> 14) & 1, (e.attr >> 1) & 1, int(e.version()),
                (e.flags >> 5) & 0xF, long(e.pao->size()));
        }
    }
    // These are the sums of the last TestLayoutSums run, not computed here; they print as 0 when
    // it has not run since the lists were cleared.
    put("%lX\r\n%lX\r\n", (unsigned long)lastWinHdrSum, (unsigned long)lastFullLstSum);
    // A failed write or close has been reported and leaves no partial listing.
    static_cast<void>(f.close());
}
