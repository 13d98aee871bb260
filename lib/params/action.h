// The analyser's settings as parameter objects: the object model (Pao and its 21 kinds,
// each value on a live and a recalled side, per-channel pairs), the fourteen settings
// lists that hold the catalogue, the list block of the settings files, and the two
// debugging aids built on the lists (layout checksums, paolst.txt).
//
// Start-up and exit: BuildLists() constructs every object of the catalogue in catalogue
// order (each constructor registers its object in its list); SortLists(paoGrowth) then
// orders lists 1 to 12 by priority, before the first file is touched. DestroyLists()
// destroys the objects in reverse order and releases the lists. The accessors of namespace
// cat reach the settings that other modules consult by name; they are valid between
// BuildLists and DestroyLists.
#pragma once

#include <cstdint>

#include "io/outp.h"
#include "params/util.h"

// Side codes: every value exists twice.
constexpr int16_t dRecalled = 0;  // a copy read from a file
constexpr int16_t dLive = 1;      // the program's own setting

// Settings list ids.
enum ListId : int16_t {
    dbgLst = 0,
    measLst = 1,
    viewLst = 2,
    srcLst = 3,
    limitLst = 4,
    inputLst = 5,
    trigLst = 6,
    sysLst = 7,
    mathLst = 8,
    captLst = 9,
    commLst = 10,
    dramLst = 11,
    fileLst = 12,
    nlLst = 13,
};
constexpr int kListCount = 14;

enum class PaoKind : int16_t {
    Choice = 1,
    RangedChoice,
    UnitsChoice,
    Measurement,
    ViewType,
    Span,
    Rate,
    OctaveSpan,
    Int,
    Harmonic,
    Long,
    Time,
    Float,
    FloatUnits,
    EuPerVolt,
    String,
    FloatPair,
    Freq,
    FreqSet,
    Amplitude,
    Complex,
};

// One value on its three places: the storage slot (what is written to files from the
// live side), the live copy (what the live text shows) and the recalled copy.
template <class T>
struct PaoSides {
    T stored{};
    T live{};
    T recalled{};
    T get(int16_t side) const { return side ? live : recalled; }
    void set(T v) {
        stored = v;
        live = v;
    }  // a program's own setting
};

class Pao {
public:
    uint8_t chan = 0xFF;  // 0 or 1 in a per-channel pair, 0xFF for no channel

    explicit Pao(uint8_t ch) : chan(ch) {}
    Pao(const Pao&) = delete;
    Pao& operator=(const Pao&) = delete;
    virtual ~Pao() = default;

    // NUL-terminated text of the side's value; width is the room available (only the
    // frequency set uses it). The text lives in the object until its next call.
    virtual const char* text(int16_t width, int16_t side) = 0;
    // The index-th object of the pair this object starts: 0 itself, 1 its channel-2 twin.
    // An object without a twin answers itself for every index.
    virtual Pao* element(int16_t index);
    // Writes (write non-zero) or reads the side's value through file: size() bytes.
    // Returns the file object's status (0 when every transfer succeeded).
    virtual int16_t serialize(FileSocket* file, int16_t write, int16_t side) = 0;
    virtual int32_t size() = 0;
    virtual PaoKind kind() const = 0;

    Pao* twin = nullptr;  // channel-2 element of a per-channel pair, set by the catalogue
    uint16_t serial = 0;  // construction number, the object's identity in paolst.txt
};

// ---- The kinds -----------------------------------------------------------------------

// The option texts of a choice, one per index.
struct OptionList {
    const char* const* text = nullptr;
    int16_t count = 0;
    constexpr OptionList() = default;
    template <size_t N>
    constexpr OptionList(const char* const (&a)[N]) : text(a), count(int16_t(N)) {}
};

class PaoChoice : public Pao {
public:
    PaoChoice(int16_t initial, int16_t maximum, OptionList options, uint16_t flags, uint16_t attr,
              uint8_t chan, int16_t minimum = 0);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 2; }
    PaoKind kind() const override { return PaoKind::Choice; }

    int16_t value(int16_t side = dLive) const { return v.get(side); }
    void set(int16_t x) { v.set(x); }

    int16_t maximum, minimum;
    PaoSides<int16_t> v;
    OptionList options;  // none for kinds that show no option text; an index outside
                         // the texts shows ""
};

// A row of a range table: the index range a choice may take in one mode, and the index
// last used in that mode.
struct RangeRow {
    int16_t lowest, highest, lastUsed;
};
struct RangeTable {
    RangeRow* rows;
    int16_t count;
};

class PaoRangedChoice : public PaoChoice {
public:
    PaoRangedChoice(int16_t initial, int16_t maximum, OptionList options, uint16_t flags,
                    uint16_t attr, uint8_t chan, int16_t minimum, RangeTable ranges,
                    int16_t initialRow);
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 4; }
    PaoKind kind() const override { return PaoKind::RangedChoice; }

    int16_t row(int16_t side = dLive) const { return r.get(side); }
    // The range row a program selects: only the storage slot (what is written) changes.
    void setRow(int16_t x) { r.stored = x; }

    RangeTable ranges;
    PaoSides<int16_t> r;  // range-row numbers
};

class PaoUnitsChoice : public PaoRangedChoice {
public:
    PaoUnitsChoice(OptionList options, uint8_t chan, uint16_t flags, uint16_t attr);
    PaoKind kind() const override { return PaoKind::UnitsChoice; }
};

constexpr int kMeasCount = 39;        // measurements with option texts
constexpr int kMeasDescriptors = 41;  // plus the two scratch descriptors of recalled reads
constexpr int kMeasDescrBytes = 10;   // data bytes of a descriptor carried in files
// The measurement descriptors; a live read of a measurement overwrites the descriptor of
// the index read, a recalled read the scratch descriptor of its channel (39, 40).
extern uint8_t measDescr[kMeasDescriptors][kMeasDescrBytes];
// Descriptor byte 6: the data class (x-axis kind of the display); byte 4: the attribute.
constexpr int kDescrXType = 6;
constexpr int kDescrAttr = 4;

class PaoMeasurement : public PaoRangedChoice {
public:
    PaoMeasurement(uint8_t chan, int16_t initial, int16_t initialRow, uint16_t flags,
                   uint16_t attr);
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return extended ? 209 : 14; }
    PaoKind kind() const override { return PaoKind::Measurement; }

    // Descriptor of the side's measurement: the live index's (ten zero bytes for an index
    // outside the table), or the channel's scratch descriptor for the recalled side.
    // In files an index outside the table still moves its ten descriptor bytes: zeros
    // are written, and the bytes read are dropped.
    const uint8_t* descriptor(int16_t side = dLive) const;

    uint8_t extended = 0;
    uint8_t area39[39];
    uint8_t area156[156];
};

class PaoViewType : public PaoChoice {
public:
    PaoViewType(uint8_t chan, uint16_t flags, uint16_t attr);
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 108; }
    PaoKind kind() const override { return PaoKind::ViewType; }

    uint8_t area18[18];
    uint8_t area88[88];
};

class PaoSpan : public PaoChoice {
public:
    PaoSpan(int16_t initial, int16_t maximum, uint16_t flags, uint16_t attr, uint8_t chan);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 18; }
    PaoKind kind() const override { return PaoKind::Span; }

    int16_t isRate = 0;
    int16_t scaled = 0;
    char buf[kEngOutSize] = {};
};

class PaoRate : public PaoSpan {
public:
    PaoRate(int16_t initial, int16_t maximum, uint16_t flags, uint16_t attr, uint8_t chan);
    PaoKind kind() const override { return PaoKind::Rate; }
};

class PaoOctaveSpan : public PaoChoice {
public:
    PaoOctaveSpan(int16_t initial, int16_t maximum, uint16_t flags, uint16_t attr, uint8_t chan);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 4; }
    PaoKind kind() const override { return PaoKind::OctaveSpan; }

    int16_t top(int16_t side = dLive) const { return v.get(side); }
    int16_t bottom(int16_t side = dLive) const { return b.get(side); }
    void setOctaves(int16_t topIx, int16_t bottomIx) {
        v.set(topIx);
        b.set(bottomIx);
    }

    PaoSides<int16_t> b;  // bottom octave index; the choice part holds the top one
    char buf[2 * kEngOutSize + 8] = {};
};

class PaoInt : public Pao {
public:
    PaoInt(int16_t initial, const char* format, int16_t maximum, int16_t minimum, int16_t step,
           uint16_t flags, uint16_t attr, uint8_t chan);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 2; }
    PaoKind kind() const override { return PaoKind::Int; }

    int16_t value(int16_t side = dLive) const { return v.get(side); }
    void set(int16_t x);

    const char* format;
    char liveText[20] = {};
    char recalledText[20] = {};
    PaoSides<int16_t> v;
    int16_t step, maximum, minimum;

protected:
    void print(int16_t side);
};

class PaoHarmonic : public PaoInt {
public:
    using PaoInt::PaoInt;
    const char* text(int16_t width, int16_t side) override;
    PaoKind kind() const override { return PaoKind::Harmonic; }
};

class PaoLong : public Pao {
public:
    PaoLong(int32_t initial, const char* format, int32_t maximum, int32_t minimum, int32_t step,
            uint16_t flags, uint16_t attr, uint8_t chan);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 4; }
    PaoKind kind() const override { return PaoKind::Long; }

    int32_t value(int16_t side = dLive) const { return v.get(side); }
    void set(int32_t x);

    const char* format;
    char liveText[kEngOutSize] = {};
    char recalledText[kEngOutSize] = {};
    PaoSides<int32_t> v;
    int32_t step, maximum, minimum;

protected:
    void print(int16_t side);
};

// Time in 1/256 s.
class PaoTime : public PaoLong {
public:
    using PaoLong::PaoLong;
    const char* text(int16_t width, int16_t side) override;
    PaoKind kind() const override { return PaoKind::Time; }
};

class PaoFloat : public Pao {
public:
    PaoFloat(float initial, const char* format, float maximum, float minimum, float step,
             uint16_t flags, uint16_t attr, uint8_t chan);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 4; }
    PaoKind kind() const override { return PaoKind::Float; }

    float value(int16_t side = dLive) const { return v.get(side); }
    void set(float x);

    const char* format;
    char liveText[kEngOutSize] = {};
    char recalledText[kEngOutSize] = {};
    PaoSides<float> v;
    float step, maximum, minimum;

protected:
    virtual void print(int16_t side);
    bool intFormat = false;  // the format converts an integer: the value prints truncated
};

// The view setting whose text always shows the live value as it is now.
class PaoFloatLive : public PaoFloat {
public:
    using PaoFloat::PaoFloat;
    const char* text(int16_t width, int16_t side) override;
};

class PaoFloatUnits : public PaoFloat {
public:
    PaoFloatUnits(float initial, float maximum, float minimum, float step, uint16_t flags,
                  uint16_t attr, uint8_t chan, const UnitEntry* units);
    const char* text(int16_t width, int16_t side) override;
    PaoKind kind() const override { return PaoKind::FloatUnits; }
    const UnitEntry* units;

protected:
    void print(int16_t side) override;
};

class PaoEuPerVolt : public PaoFloat {
public:
    PaoEuPerVolt(float initial, const char* format, float maximum, float minimum, float step,
                 uint16_t flags, uint16_t attr, uint8_t chan);
    const char* text(int16_t width, int16_t side) override;
    PaoKind kind() const override { return PaoKind::EuPerVolt; }

    float voltsPerEu = 0.0f;
    float dbEuPerVolt = 0.0f;
    int16_t euMode = 0;  // 0 EU/V, 1 V/EU, 2 dB(EU/V)
};

class PaoString : public Pao {
public:
    PaoString(uint8_t chan, int16_t capacity, const char* initial, uint16_t flags, uint16_t attr);
    ~PaoString() override;
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return capacity + 1; }
    PaoKind kind() const override { return PaoKind::String; }

    const char* value(int16_t side = dLive) const { return side ? liveText : recalledText; }
    // Sets the storage slot and the live text: at most capacity characters.
    void set(const char* s);

    char* liveText;
    char* recalledText;
    char* storedText;
    int16_t capacity;
};

class PaoFloatPair : public Pao {
public:
    PaoFloatPair(uint8_t chan, int16_t flag, float first, float second, uint16_t flags,
                 uint16_t attr);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 8; }
    PaoKind kind() const override { return PaoKind::FloatPair; }

    int16_t flag;
    PaoSides<uint32_t> first, second;  // IEEE float bits, carried without arithmetic
};

class PaoFreq : public Pao {
public:
    PaoFreq(uint8_t chan, int32_t initialCount, uint16_t flags, uint16_t attr);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 12; }
    PaoKind kind() const override { return PaoKind::Freq; }

    PaoSides<FreqValue> v;
    char buf[kEngOutSize] = {};
};

class PaoFreqSet : public Pao {
public:
    PaoFreqSet(uint8_t chan, uint16_t flags, uint16_t attr);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 36; }
    PaoKind kind() const override { return PaoKind::FreqSet; }

    // which: 0 start, 1 centre, 2 end (the numbering of shown).
    PaoSides<FreqValue>& value(int16_t which);
    const PaoSides<FreqValue>& value(int16_t which) const;

    int16_t shown = 0;  // 0 start, 1 centre, 2 end
    PaoSides<FreqValue> centre, start, end;
    char buf[kEngOutSize] = {};
};

// Amplitude in 0.1 mV, or a percentage in 0.01 %.
class PaoAmplitude : public Pao {
public:
    PaoAmplitude(int32_t initial, int16_t isPercent, uint16_t flags, uint16_t attr);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 2; }
    PaoKind kind() const override { return PaoKind::Amplitude; }

    int32_t value() const { return live; }
    void set(int32_t x);

    int32_t stored = 0;
    int32_t live = 0;     // the recalled side shares it
    int16_t levelDb = 0;  // hundredths of a dB re 1 V
    int16_t unit = 0;     // 0 mV, 1 V, otherwise dBV
    int16_t isPercent;
    char buf[20] = {};
    // The sine amplitudes link to their partner; the link is carried, never followed.
    PaoAmplitude* partner = nullptr;
    int16_t partnerIndex = 0;

    void updateLevel();
};

class PaoComplex : public Pao {
public:
    PaoComplex(int16_t index, int32_t argument);
    const char* text(int16_t width, int16_t side) override;
    int16_t serialize(FileSocket* file, int16_t write, int16_t side) override;
    int32_t size() override { return 16; }
    PaoKind kind() const override { return PaoKind::Complex; }

    const char* format = "%10.4g";
    int16_t showAs = 0;  // 0 real, 1 imaginary, 2 magnitude, 3 phase
    int16_t index;
    double stored[2] = {1.0, 0.0};  // real, imaginary
    double live[2] = {1.0, 0.0};
    int32_t argument;
    char buf[20] = {};
};

// Sets a span or rate setting to the index whose span lies nearest to hertz on a
// logarithmic scale (storage slot and live copy).
void SetSpanFromHz(double hertz, PaoSpan* object);
// Sets one value of a frequency set (which: 0 start, 1 centre, 2 end) from hertz and
// derives the other two from channel 1's span; shown becomes which.
void SetFreqFromHz(double hertz, int16_t which, PaoFreqSet* object);

// ---- The lists -----------------------------------------------------------------------

struct PaoEntry {
    Pao* pao;        // the first element of its pair
    uint16_t attr;   // bit 0 carried; bit 1 two-channel; bits 2-10 priority; 11-15 version
    uint16_t flags;  // bits 0-4 list; 5-9 carried; 10-13 group mask; 14 carried

    int16_t priority() const {  // signed 9-bit
        int16_t p = int16_t((attr >> 2) & 0x1FF);
        return p & 0x100 ? int16_t(p - 0x200) : p;
    }
    int16_t version() const { return int16_t(attr >> 11); }
    bool twoChannel() const { return (attr & 2) != 0; }
    uint16_t groupMask() const { return uint16_t((flags >> 10) & 0xF); }  // 1 FFT 2 Oct 4 SS
    int16_t list() const { return int16_t(flags & 0x1F); }
};

extern PaoEntry* MainPAOlist[kListCount];
extern int16_t listCnt[kListCount];
extern const int16_t twoChLst[kListCount];
extern const char* const listTitle[kListCount];
extern int16_t paoGrowth;  // growth step of the lists, 20

// Enters object in the list named by bits 0-4 of flags.
void RegisterPao(Pao* object, uint16_t attr, uint16_t flags, int16_t growth);
// Trims lists 1 to 12 and sorts each by descending priority; equal priorities in one
// list end the program through AssertFail.
void SortLists(int16_t growth);
// Builds the whole catalogue (clearing the lists first); DestroyLists undoes it.
void BuildLists();
void DestroyLists();
bool ListsBuilt();

// The label printed before each entry of a sorted list by the settings text ("" hides
// the entry); null for lists without labels. *count gets the number of labels.
const char* const* ListLabels(int16_t list, int16_t* count);

// The entry of object in its list, or null.
PaoEntry* FindEntry(const Pao* object);

// Status of TransferList besides 0 (transferred) and 1 (title mismatch on reading): the
// block is newer than the program's settings version, nothing after its version word
// was read. Readers treat the file as invalid.
constexpr int16_t kListTooNew = 2;

// Writes or reads one list block: title, version, one pass or (chMode 2, two-channel
// list) two passes of the entries. chMode 0 channel 1, 1 channel 2 (two-channel lists
// only), 2 both. groupFilter adds the Measure Group value to each pass and leaves out
// the entries of other measurement groups.
int16_t TransferList(int16_t listID, FileSocket* file, int16_t write, int16_t chMode, int16_t side,
                     int16_t groupFilter);

// Layout checksums of the lists against the values the analyser expects; prints
// "Running checksum test" and a line for each mismatch.
constexpr uint32_t kWinHdrSum = 0xD7032FD6u;
constexpr uint32_t kFullLstSum = 0xFD6DA9DBu;
void TestLayoutSums();
// The sums as TestLayoutSums computes them, without printing.
uint32_t ComputeWinHdrSum();
uint32_t ComputeFullLstSum();
// Writes paolst.txt in the current directory (CR LF line ends).
void WriteListing();
void WriteListing(const char* path);

// ---- Settings consulted by name ------------------------------------------------------
// ch is the channel index, 0 (channel 1) or 1 (channel 2); settings that exist once take
// no channel. Valid between BuildLists and DestroyLists.
namespace cat {
PaoInt& PaoVer();  // the settings version: live what the program writes, recalled the
                   // version of the block read last

// Meas Settings
PaoChoice& MeasureGroup(int ch = 0);  // 0 FFT, 1 Octave, 2 Swept Sine
PaoMeasurement& Measurement(int ch = 0);
PaoChoice& EngUnits(int ch);  // "Ch1/Ch2 Eng. Units: " Off/On
PaoChoice& EuLabel(int ch);
PaoString& UserLabel(int ch);
PaoEuPerVolt& EuPerVolt(int ch);
PaoChoice& BaseFreq(int ch = 0);  // 0 100 kHz, 1 102.4 kHz
PaoFreqSet& StartFreq(int ch = 0);
PaoSpan& Span(int ch = 0);
PaoChoice& FftLines(int ch = 0);  // 0..3: 100, 200, 400, 800 lines
PaoRangedChoice& Window(int ch = 0);
PaoRangedChoice& WindowTwin(int ch = 0);  // the unlabelled window setting after it
PaoChoice& Averaging(int ch = 0);
PaoChoice& AveragingMode(int ch = 0);
PaoRangedChoice& FftAveragingType(int ch = 0);
PaoInt& NumAvgs(int ch = 0);
PaoChoice& OctaveResolution(int ch = 0);  // 0 Full, 1 Third, 2 Twelfth
PaoChoice& OctaveChannels(int ch = 0);
PaoOctaveSpan& OctaveSpan(int ch = 0);
PaoFloatUnits& OctIntegrationTime(int ch = 0);  // "Integration Time: " of the octave group
PaoChoice& OctAveragingType(int ch = 0);
PaoInt& NumPoints(int ch = 0);  // "# of Points: " of the swept sine
PaoFloatUnits& SweepStart(int ch = 0);
PaoFloatUnits& SweepStop(int ch = 0);
PaoChoice& SweepType(int ch = 0);  // 0 Linear, 1 Log

// View Settings
PaoViewType& ViewType(int ch = 0);  // "Log Mag" .. "Nichols"
PaoUnitsChoice& ViewUnits(int ch = 0);

// Source Settings
PaoAmplitude& SrcOffset();

// File List: the modal parameters
PaoChoice& ModalValid();  // No/Yes
PaoString& RefName(int ch = 0);
PaoInt& RefNumber(int ch = 0);
PaoChoice& RefDirection(int ch = 0);  // 0..12 for -6..+6
PaoString& RespName(int ch = 0);
PaoInt& RespNumber(int ch = 0);
PaoChoice& RespDirection(int ch = 0);
}  // namespace cat
