// The catalogue of the analyser's settings: all 321 parameter objects in their 14 lists,
// with their option texts, formats, initial values and range tables, the measurement
// descriptors, the label tables of the settings text, and the accessors of the settings
// that other modules consult by name.
//
// The objects are members of one Catalogue record, so that building it constructs them
// in catalogue order (which fixes the order inside the Null List) and deleting it destroys
// them in reverse order. A per-channel pair is an array of two: channel 1 enters the
// settings list, channel 2 the Null List.
#include <cstring>

#include "frame/frame.h"
#include "params/action.h"

namespace {

// Flags word of the channel-2 element of a pair: the Null List, bit 14 kept.
constexpr uint16_t NL(uint16_t flags) { return uint16_t((flags & 0x4000) | nlLst); }

// Taking the array by reference lets the compiler deduce its length, so the highest index follows
// when a text is added or removed. kOffOn with two texts gives 1. A plain pointer would not
// compile here.
template <size_t N>
constexpr int16_t Last(const char* const (&)[N]) {
    return int16_t(N - 1);
}

// ---- Option texts --------------------------------------------------------------------

const char* const kOffOn[] = {"Off", "On"};
// In this and the following tables the position of a text is the value of its choice setting.
// Other code compares these numbers, such as octave resolution 2 or window 9, so moving a text
// changes what stored values and those comparisons mean.
const char* const kNoYes[] = {"No", "Yes"};
// The order matches the three rows of kMeasRows: row 0 holds the FFT measurements, row 1 the
// octave ones and row 2 those of the swept sine.
const char* const kGroups[] = {"FFT", "Octave", "Swept Sine"};
const char* const kEuLabels[] = {"m/s2", "m/s", "m", "in/s2", "in/s", "in",  "mil", "g",
                                 "kg",   "lbs", "N", "dyne",  "Pas",  "bar", "USER"};
const char* const kBaseFreqs[] = {" 100 kHz ", " 102.4 kHz "};
const char* const kFftLines[] = {" 100 ", " 200 ", " 400 ", " 800 "};
// Indices 0 to 7 are the windows from "Uniform" to "User Def."; 8 to 10 are given as parts of the
// record T. kWindowRows splits the list on this boundary, and LagAxis tests for 9, "0..T/2", to
// start its axis at zero.
const char* const kWindows[] = {"Uniform", "Flattop",   "Hanning",   "BMH",    "Kaiser",   "Force",
                                "Exp.",    "User Def.", "-T/2..T/2", "0..T/2", "-T/4..T/4"};
const char* const kLinAvgModes[] = {"Triggered", "Continuous"};
const char* const kAvgModes[] = {"Vector", "RMS", "Peak Hold"};
// kAvgTypeRows divides these into two pairs, 0 to 1 and 2 to 3, so "Linear" and "Fixed Length" are
// never offered by the same row.
const char* const kFftAvgTypes[] = {"Linear", "Exponential", "Fixed Length", "Cont."};
const char* const kOffManualTimed[] = {"Off", "Manual", "Timed"};
// "Recalled" has to stay last: the first row of kPos28Rows ends at 2 and so leaves it out, while
// the second row runs through to 3.
const char* const kPos28[] = {"Off", "Continuous", "One Shot", "Recalled"};
// BandsPerOctave and OctavePoint compare these positions directly, and OctavePoint also adds the
// index into its table position, so the order is part of the arithmetic.
const char* const kOctRes[] = {"Full", "Third", "Twelfth"};
const char* const kOctChannels[] = {"2 Channel", "1 Channel"};
const char* const kConfidence[] = {"0.125 dB", "0.25 dB", "0.5 dB", "1.0 dB", "2.0 dB"};
const char* const kOctAvgTypes[] = {"Linear Time", "Exp. Time", "Peak Hold", "Equal Conf."};
const char* const kSingleCont[] = {"Single Shot", "Continuous"};
// Index i stands for 2^(i + 1), so the value of the setting is not the size itself: 0 is 2, 2 is 8
// and 7 is 256.
const char* const kSkipSizes[] = {" 2 ", " 4 ", " 8 ", " 16 ", " 32 ", " 64 ", " 128 ", " 256 "};
// SweepPoint tests for 1 to choose logarithmic spacing. The same texts serve the sweep type and
// one of the view settings.
const char* const kLinLog[] = {"Linear", "Log"};

// The rows of kUnitsRows cut ranges out of this list by index, so the groups must stay contiguous:
// volts at 0 to 3, decibels at 4 to 7, angles at 8 and 9. "units" stands at both 10 and 12, so a
// text does not identify its index.
const char* const kUnits[] = {"Vpk",   "Vrms", "Vpk2", "Vrms2", "dBVpk", "dBVrms", "dBm",
                              "dBSPL", "deg",  "rad",  "units", "dB",    "units"};
const char* const kScrollOrder[] = {"Normal", "Oldest at Top"};
const char* const kVisibility[] = {"Invisible", "Visible"};
const char* const kMarker[] = {"Off", "On", "Track", "Link"};
const char* const kMarkerMode[] = {"Normal", "Harmonic", "Sideband", "Band"};
const char* const kMaxMinMean[] = {"Max", "Min", "Mean"};
const char* const kSpotWide[] = {"Spot", "Normal", "Wide"};
const char* const kRelative[] = {"Off", "Rel.", "Ref. Disp.", "Other Disp."};
const char* const kRatio[] = {"2/1", "2/(1+2)"};
const char* const kAbsRel[] = {"Absolute", "Relative"};
const char* const kFromWhich[] = {"none", "1 from 2", "2 from 1"};
const char* const kLowerUpper[] = {"Lower1", "Upper2"};
const char* const kNormalWaterfall[] = {"Normal", "Waterfall"};
// The setting holds the position and not the number of divisions: index 1 means 10 and index 3
// means 15.
const char* const kDivisions[] = {"8", "10", "12", "15"};
const char* const kIntegrate[] = {"Acceleration", "Velocity", "Displacement"};

const char* const kNoiseTypes[] = {"BL White", "Whte", "Pink"};
const char* const kChirpSources[] = {"Display A", "Display B"};
const char* const kArbBuffers[] = {"Arb. Buffer", "Ch.1 Capture", "Ch.2 Capture"};
const char* const kInputSources[] = {"Analog", "Playback"};
const char* const kAutoLevel[] = {"Off", "Channel 1", "Channel 2"};

const char* const kHideShow[] = {"Hide", "Show"};

const char* const kInputModes[] = {"A", "A-B"};
const char* const kGrounding[] = {"Float", "Ground"};
const char* const kCoupling[] = {"DC", "AC", "ICP"};
const char* const kAutoRange[] = {"Normal", "Tracking"};
const char* const kPlaybackModes[] = {"1-Shot", "Circular"};
const char* const kPlaybackSpeeds[] = {"Normal", "Every Frame"};

const char* const kTrigSrcModes[] = {"One Shot", "Continuous"};
const char* const kTrigModes[] = {"Free Run", "Auto Arm", "Manual Arm"};
const char* const kTrigSources[] = {"Ch 1", "Ch 2", "External", "Ext TTL", "Source", "Manual"};
const char* const kSlopes[] = {"Rising", "Falling"};

const char* const kQuietNoisy[] = {"Quiet", "Noisy"};
const char* const kHostInst[] = {"Host", "DX462"};
const char* const kPrinters[] = {"Epson FX",  "HP Laser", "HP Laser small", "Epson 24 pin",
                                 "PCX 2 bit", "GIF",      "PCX 8 bit"};
const char* const kPlotters[] = {"HPGL", "PostScript"};
const char* const kPorts[] = {"Disk File", "Centronics", "Serial", "GPIB"};
const char* const kPlotWhat[] = {"Graphs", "Menu", "Indicators", "All"};
const char* const kPlotForm[] = {"Bitmap / Print", "Vector / Plot", "ASCII Dump"};
const char* const kShades[] = {"White", "6%", "12%", "25%", "50%", "Black"};
const char* const kBlackWhite[] = {"Black", "White"};
const char* const kScreenColours[] = {"Black on White", "White on Black"};
const char* const kSingleDual[] = {"Single", "Dual"};
const char* const kBinRounding[] = {"Exact Bin", "Rounded"};

const char* const kCaptModes[] = {"1 Shot", "Continuous"};
const char* const kCaptChannels[] = {"Ch1", "Ch2", "Ch1+Ch2"};

const char* const kInterfaces[] = {"GPIB", "RS232"};
const char* const kBauds[] = {"300 bd", "1200 bd", "2400 bd", "4800 bd", "9600 bd", "19.2 kBd"};
const char* const kDataBits[] = {"7 bits", "8 bits"};
const char* const kParity[] = {"None", "Even", "Odd"};

// The list is symmetric around "Scalar" at 6. Subtracting 6 gives 0 for scalar, 1 to 3 for +X to
// +Z, 4 to 6 for the rotations about them, and the same numbers negated for the minus directions:
// "-X Rot" at 2 gives -4.
const char* const kDirections[] = {"-Z Rot", "-Y Rot", "-X Rot", "-Z", "-Y",
                                   "-X",     "Scalar", "+X",     "+Y", "+Z",
                                   "+X Rot", "+Y Rot", "+Z Rot"};

const char* const kOnline[] = {"Off-Line", "Live"};
const char* const kStatusPage[] = {"Inst. Status", "Meas. Results"};

// ---- Range tables --------------------------------------------------------------------
// Rows of lowest index, highest index and last-used index. The last-used words change
// while the program runs, so the tables are copied from these at every build.

const RangeRow kAvgTypeRows[2] = {{0, 1, 1}, {2, 3, 3}};
// Row 0 starts at 3, "BMH"; row 1 covers the correlation windows and starts at 8, "-T/2..T/2"; row
// 2 allows the whole list. "User Def." at 7 belongs to both of the first two rows.
const RangeRow kWindowRows[3] = {{0, 7, 3}, {7, 10, 8}, {0, 10, 3}};
// The first row starts at "Off" and can't reach "Recalled"; the second covers the whole list and
// starts on "Recalled".
const RangeRow kPos28Rows[2] = {{0, 2, 0}, {0, 3, 3}};
// The first index is the channel, the second the measurement group. Both channels have the same
// ranges over measOptions and differ in the starting index: channel 1 begins with "FFT ch1", "Oct.
// ch1" and "Spec ch1", channel 2 one further on with the ch2 entry of each group.
const RangeRow kMeasRows[2][3] = {{{0, 20, 0}, {21, 29, 21}, {30, 38, 30}},
                                  {{0, 20, 1}, {21, 29, 22}, {30, 38, 31}}};
// Rows 0 to 3 all start at "Vpk" and differ in how far they reach: to "dBm", to "Vrms2" without
// any decibels, to "dBVrms", and to "dBSPL". Row 4 is degrees or radians, row 5 "units" or "dB",
// and row 6 has "units" as its single choice.
const RangeRow kUnitsRows[7] = {{0, 6, 0}, {0, 3, 0},    {0, 5, 0},   {0, 7, 0},
                                {8, 9, 8}, {10, 11, 10}, {10, 10, 10}};

// These are the working copies. Each channel has its own set, so that the last-used index of one
// channel doesn't overwrite that of the other.
RangeRow avgTypeRows[2][2];
RangeRow windowRows[2][3];
// Seeded from the same constants as windowRows but kept apart, so the twin setting remembers its
// own last-used windows.
RangeRow windowTwinRows[2][3];
RangeRow pos28Rows[2][2];
RangeRow measRows[2][3];
// One set serves both channels, unlike the tables above; it is reached through unitsRanges.
RangeRow unitsRows[7];

// The rows are handed over by pointer and not copied here, so the array must outlive the table.
// The callers pass static arrays of this file.
RangeTable Table(RangeRow* rows, int16_t count) { return RangeTable{rows, count}; }

// ---- Measurement descriptors ---------------------------------------------------------

const uint8_t kMeasDescrInitial[kMeasDescriptors][kMeasDescrBytes] = {
    {0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x08},  // FFT ch1
    {0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x08},  // FFT ch2
    {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // Time 1
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // Time 2
    {0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x04, 0x00},  // WinTime 1
    {0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0xFF, 0x00, 0x04, 0x00},  // WinTime 2
    {0x00, 0x03, 0x03, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // Orbit
    {0x03, 0x04, 0x03, 0x00, 0x01, 0x01, 0x01, 0x00, 0x04, 0x03},  // Coherence
    {0x02, 0x03, 0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x08},  // Cross Spec.
    {0x02, 0x03, 0x03, 0x00, 0x00, 0x01, 0x01, 0x00, 0x04, 0x08},  // <F2/ F1>
    {0x03, 0x03, 0x03, 0x00, 0x00, 0x01, 0x01, 0x00, 0x04, 0x08},  // <F2>/<F1>
    {0x03, 0x03, 0x01, 0x01, 0x01, 0x00, 0x02, 0x00, 0x04, 0x10},  // AutoCorr.1
    {0x03, 0x03, 0x02, 0x01, 0x01, 0x00, 0x02, 0x00, 0x04, 0x10},  // AutoCorr.2
    {0x03, 0x03, 0x03, 0x01, 0x01, 0x00, 0x02, 0x00, 0x04, 0x10},  // X-Corr.
    {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00},  // Capture 1
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00},  // Capture 2
    {0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // FFTUsrFn1
    {0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // FFTUsrFn2
    {0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // FFTUsrFn3
    {0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // FFTUsrFn4
    {0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // FFTUsrFn5
    {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x20},  // Oct. ch1
    {0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x20},  // Oct. ch2
    {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00},  // Capture 1
    {0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00},  // Capture 2
    {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20},  // OctUsrFn1
    {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20},  // OctUsrFn2
    {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20},  // OctUsrFn3
    {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20},  // OctUsrFn4
    {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20},  // OctUsrFn5
    {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},  // Spec ch1
    {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},  // Spec ch2
    {0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00},  // Cross Spec.
    {0x00, 0x00, 0x03, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00},  // Transfer Func.
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // SSUsrFn1
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // SSUsrFn2
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // SSUsrFn3
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // SSUsrFn4
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // SSUsrFn5
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // scratch, channel 1
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // scratch, channel 2
};

}  // namespace

// Shared with the measurement and units kinds.
extern const char* const measOptions[kMeasCount] = {
    "FFT ch1",    "FFT ch2",   "Time 1",      "Time 2",         "WinTime 1", "WinTime 2",
    "Orbit",      "Coherence", "Cross Spec.", "<F2/ F1>",       "<F2>/<F1>", "AutoCorr.1",
    "AutoCorr.2", "X-Corr.",   "Capture 1",   "Capture 2",      "FFTUsrFn1", "FFTUsrFn2",
    "FFTUsrFn3",  "FFTUsrFn4", "FFTUsrFn5",   "Oct. ch1",       "Oct. ch2",  "Capture 1",
    "Capture 2",  "OctUsrFn1", "OctUsrFn2",   "OctUsrFn3",      "OctUsrFn4", "OctUsrFn5",
    "Spec ch1",   "Spec ch2",  "Cross Spec.", "Transfer Func.", "SSUsrFn1",  "SSUsrFn2",
    "SSUsrFn3",   "SSUsrFn4",  "SSUsrFn5"};
// One table per channel. BuildLists fills these two globals before it creates the catalogue; the
// measurement and units settings get no range table among their constructor arguments.
RangeTable measRanges[2];
RangeTable unitsRanges;

namespace {

// ---- The catalogue -------------------------------------------------------------------

struct Catalogue {
    // List 0, "Debug List": the program's settings version.
    PaoInt paoVer{4, "%d", 31, 1, 1, 0x0000, 0x0000, 0};

    // List 1, "Meas Settings:".
    PaoChoice measureGroup[2]{{0, Last(kGroups), kGroups, 0x5E61, 0x0BEB, 0},
                              {0, Last(kGroups), kGroups, NL(0x5E61), 0x0BEB, 1}};
    // The two channels start on different measurements, "FFT ch1" and "FFT ch2". That agrees with
    // the last-used indices 0 and 1 in the first rows of kMeasRows, and the two places have to be
    // changed together.
    PaoMeasurement measurement[2]{{0, 0, 0, 0x1E61, 0x0BD7}, {1, 1, 0, NL(0x1E61), 0x0BD7}};
    // From here to euPerVolt2 the two channels are separate members and not a pair. Both enter the
    // settings list, have a label of their own and are left out of the Link calls; the last
    // argument still tells the channel.
    PaoChoice engUnits1{0, Last(kOffOn), kOffOn, 0x1C21, 0x0BC1, 0};
    PaoChoice engUnits2{0, Last(kOffOn), kOffOn, 0x1C21, 0x0BAD, 1};
    PaoChoice euLabel1{0, Last(kEuLabels), kEuLabels, 0x1C21, 0x0B99, 0};
    PaoChoice euLabel2{0, Last(kEuLabels), kEuLabels, 0x1C21, 0x0B85, 1};
    PaoString userLabel1{0, 6, "EU", 0x1C21, 0x0B71};
    PaoString userLabel2{1, 6, "EU", 0x1C21, 0x0B5D};
    // The range ends at 1e-08 and not at 0, so the scale factor stays positive.
    PaoEuPerVolt euPerVolt1{1, "%10.4g", 1e+08f, 1e-08f, 0.01f, 0x1C21, 0x0B49, 0};
    PaoEuPerVolt euPerVolt2{1, "%10.4g", 1e+08f, 1e-08f, 0.01f, 0x1C21, 0x0B35, 1};
    // The low four bits of a flags word match the list number: 0x5E21 ends in 1 for List 1, as
    // 0x400A ends in A for List 10. NL replaces them with the Null List and lets bit 14 through,
    // so the second element here keeps 0x4000.
    PaoChoice baseFreq[2]{{1, Last(kBaseFreqs), kBaseFreqs, 0x5E21, 0x0B23, 0},
                          {1, Last(kBaseFreqs), kBaseFreqs, NL(0x5E21), 0x0B23, 1}};
    PaoFreqSet startFreq[2]{{0, 0x4621, 0x0B0F}, {1, NL(0x4621), 0x0B0F}};
    PaoSpan span[2]{{19, 19, 0x4661, 0x0AFB, 0}, {19, 19, NL(0x4661), 0x0AFB, 1}};
    // Starts at index 2, which is 400 lines. Linewidth passes on this index and not the number of
    // lines.
    PaoChoice fftLines[2]{{2, Last(kFftLines), kFftLines, 0x4621, 0x0AE7, 0},
                          {2, Last(kFftLines), kFftLines, NL(0x4621), 0x0AE7, 1}};
    // The initial 3 lies inside row 0 of the table and equals the last-used index there. Each
    // element points to the rows of its own channel, which BuildLists has filled by the time this
    // constructor runs.
    PaoRangedChoice window[2]{
        {3, Last(kWindows), kWindows, 0x4661, 0x0AD3, 0, 0, Table(windowRows[0], 3), 0},
        {3, Last(kWindows), kWindows, NL(0x4661), 0x0AD3, 1, 0, Table(windowRows[1], 3), 0}};
    // Starts exactly like window but has its own rows and slightly different flags. Its place in
    // kMeasLabels is an empty text, so the position is still counted although it carries no label.
    PaoRangedChoice windowTwin[2]{
        {3, Last(kWindows), kWindows, 0x4461, 0x0ABE, 0, 0, Table(windowTwinRows[0], 3), 0},
        {3, Last(kWindows), kWindows, NL(0x4461), 0x0ABE, 1, 0, Table(windowTwinRows[1], 3), 0}};
    PaoChoice linAvgMode[2]{{0, Last(kLinAvgModes), kLinAvgModes, 0x4A21, 0x0AAF, 0},
                            {0, Last(kLinAvgModes), kLinAvgModes, NL(0x4A21), 0x0AAF, 1}};
    PaoInt forceLength[2]{{100, "%d%%", 100, 1, 1, 0x0661, 0x0AAA, 0},
                          {100, "%d%%", 100, 1, 1, NL(0x0661), 0x0AAA, 1}};
    PaoInt expoTc[2]{{50, "%d%%", 1000, 5, 1, 0x0661, 0x0A96, 0},
                     {50, "%d%%", 1000, 5, 1, NL(0x0661), 0x0A96, 1}};
    PaoChoice averaging[2]{{0, Last(kOffOn), kOffOn, 0x4621, 0x0A83, 0},
                           {0, Last(kOffOn), kOffOn, NL(0x4621), 0x0A83, 1}};
    PaoChoice avgMode[2]{{1, Last(kAvgModes), kAvgModes, 0x4661, 0x0A6F, 0},
                         {1, Last(kAvgModes), kAvgModes, NL(0x4661), 0x0A6F, 1}};
    // The initial 1, "Exponential", is within row 0 and equals its last-used index. The two
    // elements need different row arrays, so the channel number appears both in the argument and
    // in the table.
    PaoRangedChoice avgType[2]{
        {1, Last(kFftAvgTypes), kFftAvgTypes, 0x4661, 0x0A5B, 0, 0, Table(avgTypeRows[0], 2), 0},
        {1, Last(kFftAvgTypes), kFftAvgTypes, NL(0x4661), 0x0A5B, 1, 0, Table(avgTypeRows[1], 2),
         0}};
    PaoChoice impulse[2]{{0, Last(kOffOn), kOffOn, 0x4A21, 0x0A57, 0},
                         {0, Last(kOffOn), kOffOn, NL(0x4A21), 0x0A57, 1}};
    // The lowest count is 2 and the highest 32767, the largest value of a 16-bit signed integer.
    PaoInt numAvgs[2]{{2, "%4d", 32767, 2, 1, 0x4661, 0x0A47, 0},
                      {2, "%4d", 32767, 2, 1, NL(0x4661), 0x0A47, 1}};
    PaoFloat timeRecIncr[2]{{100, "%.2f%%", 300, 0.0001f, 1, 0x4621, 0x0A33, 0},
                            {100, "%.2f%%", 300, 0.0001f, 1, NL(0x4621), 0x0A33, 1}};
    PaoChoice overloadReject[2]{{0, Last(kOffOn), kOffOn, 0x4621, 0x0A1F, 0},
                                {0, Last(kOffOn), kOffOn, NL(0x4621), 0x0A1F, 1}};
    // This and the next setting are single: they have no channel 2 element and so no Link call.
    // The number in the name is the position in List 1, counting measureGroup as 0, and the labels
    // at positions 26 to 31 are empty.
    PaoChoice meas26{0, Last(kOffManualTimed), kOffManualTimed, 0x0461, 0x0A19, 0};
    PaoFloatUnits meas27{2, 1000, 0.5f, 0.5f, 0x0461, 0x0A0D, 0, timeUnits};
    PaoRangedChoice meas28[2]{
        {0, Last(kPos28), kPos28, 0x4E21, 0x0A0B, 0, 0, Table(pos28Rows[0], 2), 0},
        {0, Last(kPos28), kPos28, NL(0x4E21), 0x0A0B, 1, 0, Table(pos28Rows[1], 2), 0}};
    PaoInt meas29[2]{{500, "%4d", 2000, 2, 1, 0x4E21, 0x09F6, 0},
                     {500, "%4d", 2000, 2, 1, NL(0x4E21), 0x09F6, 1}};
    PaoInt meas30[2]{{30, "%4d", 1000, 0, 1, 0x4621, 0x09E3, 0},
                     {30, "%4d", 1000, 0, 1, NL(0x4621), 0x09E3, 1}};
    PaoFloatUnits meas31[2]{{0.1f, 1000, 0.004f, 0.004f, 0x0A21, 0x09CF, 0, timeUnits},
                            {0.1f, 1000, 0.004f, 0.004f, NL(0x0A21), 0x09CF, 1, timeUnits}};
    // Starts at third octave. The resolution is a setting of each channel, so OctaveBandCount has
    // to look it up for the channel that the span belongs to.
    PaoChoice octRes[2]{{1, Last(kOctRes), kOctRes, 0x0A61, 0x09BB, 0},
                        {1, Last(kOctRes), kOctRes, NL(0x0A61), 0x09BB, 1}};
    PaoChoice octChannels[2]{{0, Last(kOctChannels), kOctChannels, 0x0A21, 0x09A7, 0},
                             {0, Last(kOctChannels), kOctChannels, NL(0x0A21), 0x09A7, 1}};
    PaoChoice confidence[2]{{0, Last(kConfidence), kConfidence, 0x0A61, 0x0993, 0},
                            {0, Last(kConfidence), kConfidence, NL(0x0A61), 0x0993, 1}};
    PaoOctaveSpan octSpan[2]{{1, kOctaveCount - 1, 0x0A21, 0x097F, 0},
                             {1, kOctaveCount - 1, NL(0x0A21), 0x097F, 1}};
    // Shares its label text, "Integration Time: ", with ssIntTime further down. The position in
    // the list tells them apart, the label doesn't.
    PaoFloatUnits octIntTime[2]{{0.1f, 1000, 0.004f, 0.004f, 0x0A61, 0x096B, 0, timeUnits},
                                {0.1f, 1000, 0.004f, 0.004f, NL(0x0A61), 0x096B, 1, timeUnits}};
    PaoChoice octAvgType[2]{{1, Last(kOctAvgTypes), kOctAvgTypes, 0x4A21, 0x0957, 0},
                            {1, Last(kOctAvgTypes), kOctAvgTypes, NL(0x4A21), 0x0957, 1}};
    // The lowest value, 10, keeps the divisor n - 1 in SweepPoint well above zero. The initial 200
    // points make 199 steps.
    PaoInt numPoints[2]{{200, "%4d", 2047, 10, 1, 0x1261, 0x0943, 0},
                        {200, "%4d", 2047, 10, 1, NL(0x1261), 0x0943, 1}};
    PaoChoice sweepRepeat[2]{{1, Last(kSingleCont), kSingleCont, 0x1261, 0x092F, 0},
                             {1, Last(kSingleCont), kSingleCont, NL(0x1261), 0x092F, 1}};
    // 2147483647 is the largest 32-bit signed value, so the upper end is in effect the limit of
    // the type.
    PaoLong settleCycles[2]{{1, "%4ld", 2147483647, 1, 1, 0x5261, 0x091B, 0},
                            {1, "%4ld", 2147483647, 1, 1, NL(0x5261), 0x091B, 1}};
    PaoLong intCycles[2]{{10, "%4ld", 2147483647, 1, 1, 0x5261, 0x0907, 0},
                         {10, "%4ld", 2147483647, 1, 1, NL(0x5261), 0x0907, 1}};
    // The range starts at 0.001 and not at 0, which matters for a logarithmic sweep, where
    // SweepPoint divides by the lower frequency. With the initial 1000 and 20000 Hz and 200
    // points, a linear sweep steps by 19000 / 199, about 95.5 Hz.
    PaoFloatUnits sweepStart[2]{{1000, 102400, 0.001f, 10, 0x1261, 0x08F3, 0, freqUnits},
                                {1000, 102400, 0.001f, 10, NL(0x1261), 0x08F3, 1, freqUnits}};
    // Has the same range as sweepStart and isn't tied to it, so Stop may be set below Start.
    // SweepPoint sorts the two before using them.
    PaoFloatUnits sweepStop[2]{{20000, 102400, 0.001f, 10, 0x1261, 0x08DF, 0, freqUnits},
                               {20000, 102400, 0.001f, 10, NL(0x1261), 0x08DF, 1, freqUnits}};
    PaoTime settleTime[2]{{2, "%4ld", 2147483647, 2, 1, 0x5261, 0x08CB, 0},
                          {2, "%4ld", 2147483647, 2, 1, NL(0x5261), 0x08CB, 1}};
    PaoTime ssIntTime[2]{{4, "%4ld", 2147483647, 4, 1, 0x5261, 0x08B7, 0},
                         {4, "%4ld", 2147483647, 4, 1, NL(0x5261), 0x08B7, 1}};
    PaoChoice autoRes[2]{{0, Last(kOffOn), kOffOn, 0x1261, 0x08A3, 0},
                         {0, Last(kOffOn), kOffOn, NL(0x1261), 0x08A3, 1}};
    // The initial index 2 means a skip size of 8.
    PaoChoice maxSkip[2]{{2, Last(kSkipSizes), kSkipSizes, 0x1261, 0x088F, 0},
                         {2, Last(kSkipSizes), kSkipSizes, NL(0x1261), 0x088F, 1}};
    // The comparison sign is part of the format, so the text shows the value as a threshold: "<"
    // here and ">" for slower. Both ranges stay above zero.
    PaoFloat faster[2]{{0.1f, "< %10.4g dB", 3, 0.01f, 0.01f, 0x1261, 0x087B, 0},
                       {0.1f, "< %10.4g dB", 3, 0.01f, 0.01f, NL(0x1261), 0x087B, 1}};
    PaoFloat slower[2]{{0.5f, "> %10.4g dB", 6, 0.05f, 0.01f, 0x1261, 0x0867, 0},
                       {0.5f, "> %10.4g dB", 6, 0.05f, 0.01f, NL(0x1261), 0x0867, 1}};
    PaoChoice sweepType[2]{{0, Last(kLinLog), kLinLog, 0x5221, 0x0853, 0},
                           {0, Last(kLinLog), kLinLog, NL(0x5221), 0x0853, 1}};
    PaoFloat ddxWindow[2]{{0.5f, "%10.4g", 10, 0.0005f, 0.2f, 0x1461, 0x083F, 0},
                          {0.5f, "%10.4g", 10, 0.0005f, 0.2f, NL(0x1461), 0x083F, 1}};
    PaoString meas52[2]{{0, 40, "", 0x0C21, 0x0816}, {1, 40, "", NL(0x0C21), 0x0816}};
    PaoString meas53[2]{{0, 40, "", 0x0C21, 0x0812}, {1, 40, "", NL(0x0C21), 0x0812}};

    // List 2, "View Settings:": every setting a pair.
    PaoViewType viewType[2]{{0, 0x0062, 0x0993}, {1, NL(0x0062), 0x0993}};
    // Gets the texts without a highest index, because the allowed part of kUnits comes from
    // unitsRanges and can be as narrow as a single entry.
    PaoUnitsChoice viewUnits[2]{{kUnits, 0, 0x0062, 0x096B}, {kUnits, 1, NL(0x0062), 0x096B}};
    // From here on the number in a name is the position in List 2, with viewType as 0 and
    // viewUnits as 1. A setting inserted in between would shift the later positions away from
    // their names.
    PaoChoice view2[2]{{0, Last(kScrollOrder), kScrollOrder, 0x0062, 0x094B, 0},
                       {0, Last(kScrollOrder), kScrollOrder, NL(0x0062), 0x094B, 1}};
    PaoInt view3[2]{{70, "%3d%%", 80, 20, 1, 0x0062, 0x0943, 0},
                    {70, "%3d%%", 80, 20, 1, NL(0x0062), 0x0943, 1}};
    // A hexadecimal escape takes in as many hex digits as follow it. It ends here with the string;
    // a text starting with a digit or a letter from a to f would have to go into a separate
    // literal.
    PaoInt view4[2]{{-30, "%3d\xF8", 75, -75, 1, 0x0062, 0x093B, 0},
                    {-30, "%3d\xF8", 75, -75, 1, NL(0x0062), 0x093B, 1}};
    PaoChoice view5[2]{{0, Last(kOffOn), kOffOn, 0x0062, 0x0933, 0},
                       {0, Last(kOffOn), kOffOn, NL(0x0062), 0x0933, 1}};
    PaoInt view6[2]{{0, "%3d%%", 99, 0, 1, 0x0062, 0x092B, 0},
                    {0, "%3d%%", 99, 0, 1, NL(0x0062), 0x092B, 1}};
    PaoChoice view7[2]{{0, Last(kVisibility), kVisibility, 0x0062, 0x0923, 0},
                       {0, Last(kVisibility), kVisibility, NL(0x0062), 0x0923, 1}};
    // view8 to view13 have bit 14 set and NL preserves it for their second elements. The view
    // settings around them lack it on both channels.
    PaoChoice view8[2]{{1, Last(kMarker), kMarker, 0x4062, 0x091B, 0},
                       {1, Last(kMarker), kMarker, NL(0x4062), 0x091B, 1}};
    PaoChoice view9[2]{{0, Last(kMarkerMode), kMarkerMode, 0x4062, 0x0913, 0},
                       {0, Last(kMarkerMode), kMarkerMode, NL(0x4062), 0x0913, 1}};
    PaoChoice view10[2]{{0, Last(kMaxMinMean), kMaxMinMean, 0x4062, 0x090B, 0},
                        {0, Last(kMaxMinMean), kMaxMinMean, NL(0x4062), 0x090B, 1}};
    PaoChoice view11[2]{{0, Last(kSpotWide), kSpotWide, 0x4062, 0x0903, 0},
                        {0, Last(kSpotWide), kSpotWide, NL(0x4062), 0x0903, 1}};
    PaoChoice view12[2]{{0, Last(kRelative), kRelative, 0x4062, 0x08FB, 0},
                        {0, Last(kRelative), kRelative, NL(0x4062), 0x08FB, 1}};
    PaoChoice view13[2]{{0, Last(kOffOn), kOffOn, 0x4062, 0x08F3, 0},
                        {0, Last(kOffOn), kOffOn, NL(0x4062), 0x08F3, 1}};
    PaoFloat view14[2]{{0, "%10.5g", 1e+08f, -1e+08f, 0.01f, 0x0062, 0x08EA, 0},
                       {0, "%10.5g", 1e+08f, -1e+08f, 0.01f, NL(0x0062), 0x08EA, 1}};
    PaoFloatLive view15[2]{{0, "%10.5g", 1e+08f, -1e+08f, 0.1f, 0x0062, 0x08E2, 0},
                           {0, "%10.5g", 1e+08f, -1e+08f, 0.1f, NL(0x0062), 0x08E2, 1}};
    PaoInt view16[2]{{1, "%10d", 100, 1, 1, 0x0062, 0x08DB, 0},
                     {1, "%10d", 100, 1, 1, NL(0x0062), 0x08DB, 1}};
    PaoChoice view17[2]{{0, Last(kRatio), kRatio, 0x0062, 0x08D7, 0},
                        {0, Last(kRatio), kRatio, NL(0x0062), 0x08D7, 1}};
    PaoHarmonic view18[2]{{0, "#%d", 400, 0, 1, 0x0062, 0x08D3, 0},
                          {0, "#%d", 400, 0, 1, NL(0x0062), 0x08D3, 1}};
    PaoChoice view19[2]{{0, Last(kAbsRel), kAbsRel, 0x0062, 0x08CB, 0},
                        {0, Last(kAbsRel), kAbsRel, NL(0x0062), 0x08CB, 1}};
    PaoChoice view20[2]{{0, Last(kFromWhich), kFromWhich, 0x0062, 0x08C7, 0},
                        {0, Last(kFromWhich), kFromWhich, NL(0x0062), 0x08C7, 1}};
    PaoChoice view21[2]{{0, Last(kLowerUpper), kLowerUpper, 0x0062, 0x08C3, 0},
                        {0, Last(kLowerUpper), kLowerUpper, NL(0x0062), 0x08C3, 1}};
    PaoFreq view22[2]{{0, 0x00000000, 0x0062, 0x08BB}, {1, 0x00000000, NL(0x0062), 0x08BB}};
    PaoChoice view23[2]{{0, Last(kNormalWaterfall), kNormalWaterfall, 0x0062, 0x08B2, 0},
                        {0, Last(kNormalWaterfall), kNormalWaterfall, NL(0x0062), 0x08B2, 1}};
    PaoInt view24[2]{{1, "%d", 50, 1, 1, 0x0062, 0x08AB, 0},
                     {1, "%d", 50, 1, 1, NL(0x0062), 0x08AB, 1}};
    PaoInt view25[2]{{10, "%4d", 2000, 2, 1, 0x0062, 0x08A3, 0},
                     {10, "%4d", 2000, 2, 1, NL(0x0062), 0x08A3, 1}};
    PaoFloatPair view26[2]{{0, 0, -100, 100, 0x0062, 0x089B},
                           {1, 0, -100, 100, NL(0x0062), 0x089B}};
    PaoFloatPair view27[2]{{0, 1, 0, 100, 0x0062, 0x0893}, {1, 1, 0, 100, NL(0x0062), 0x0893}};
    PaoFloatPair view28[2]{{0, 0, 0, 100, 0x0062, 0x088B}, {1, 0, 0, 100, NL(0x0062), 0x088B}};
    PaoLong view29[2]{{0, "%4ld", 2147483647, 0, 1, 0x0062, 0x0882, 0},
                      {0, "%4ld", 2147483647, 0, 1, NL(0x0062), 0x0882, 1}};
    PaoInt view30[2]{{1, "x%d", 4000, 1, 1, 0x0062, 0x087A, 0},
                     {1, "x%d", 4000, 1, 1, NL(0x0062), 0x087A, 1}};
    PaoChoice view31[2]{{0, Last(kLinLog), kLinLog, 0x0062, 0x0873, 0},
                        {0, Last(kLinLog), kLinLog, NL(0x0062), 0x0873, 1}};
    PaoChoice view32[2]{{1, Last(kOffOn), kOffOn, 0x0062, 0x086B, 0},
                        {1, Last(kOffOn), kOffOn, NL(0x0062), 0x086B, 1}};
    // The initial index 1 selects "10" divisions.
    PaoChoice view33[2]{{1, Last(kDivisions), kDivisions, 0x0062, 0x0863, 0},
                        {1, Last(kDivisions), kDivisions, NL(0x0062), 0x0863, 1}};
    PaoChoice view34[2]{{0, Last(kOffOn), kOffOn, 0x0062, 0x085A, 0},
                        {0, Last(kOffOn), kOffOn, NL(0x0062), 0x085A, 1}};
    PaoChoice view35[2]{{0, Last(kIntegrate), kIntegrate, 0x0062, 0x0852, 0},
                        {0, Last(kIntegrate), kIntegrate, NL(0x0062), 0x0852, 1}};
    PaoFloat view36[2]{{0, "%10.4e", 1e+08f, 0, 1e-05f, 0x0022, 0x084B, 0},
                       {0, "%10.4e", 1e+08f, 0, 1e-05f, NL(0x0022), 0x084B, 1}};

    // List 3, "Source Settings:".
    PaoInt source{1, "%d", 32767, -32767, 1, 0x4C23, 0x0993, 0};
    // The settings of List 3 are single objects. Their order here is the order of the texts in
    // kSourceLabels, 28 of each, so an insertion or a move has to be made in both places.
    PaoFloatUnits sourcePeriod{0.1f, 1000, 0.004f, 0.004f, 0x4823, 0x096F, 0, timeUnits};
    PaoInt sourceType{0, "%d", 32767, -32767, 1, 0x4C23, 0x096B, 0};
    // The leading 0xFF stands where a pair has its channel number and marks a setting that belongs
    // to no channel. ChannelOf and Ch turn anything but 1 into index 0, so such a value can't run
    // past an array of two.
    PaoFreq sineFreq1{0xFF, 0x02800000, 0x0C63, 0x08F3};
    PaoFreq sineFreq2{0xFF, 0x0C800000, 0x0C63, 0x08EB};
    PaoAmplitude sineAmp1{5000, 0, 0x0C63, 0x08E3};
    // Stands between the two sine amplitudes, as "Src Offset: " does in kSourceLabels. Grouping
    // the amplitudes together here would shift the labels.
    PaoAmplitude srcOffset{0, 0, 0x0C63, 0x18DF};
    PaoAmplitude sineAmp2{0, 0, 0x0C63, 0x08DB};
    PaoAmplitude noiseAmp{10000, 0, 0x0C63, 0x08D3};
    PaoFloat noiseBurst{100, "%3d %%", 100, 0.1f, 1, 0x0C63, 0x08CB, 0};
    PaoChoice noiseType{0, Last(kNoiseTypes), kNoiseTypes, 0x0C63, 0x08C3, 0xFF};
    PaoAmplitude chirpAmp{10000, 0, 0x0463, 0x08BB};
    PaoFloat chirpBurst{100, "%3d %%", 100, 0.1f, 1, 0x0463, 0x08B3, 0};
    PaoChoice chirpSource{0, Last(kChirpSources), kChirpSources, 0x0463, 0x08AB, 0};
    PaoAmplitude arbSrcAmp{10000, 1, 0x0C63, 0x08A3};
    // Starts at index 1, "Ch.1 Capture", and not at the first entry.
    PaoChoice arbSrcBuf{1, Last(kArbBuffers), kArbBuffers, 0x0C63, 0x089B, 0xFF};
    PaoRate arbSrcRate{19, 19, 0x0C63, 0x0893, 0};
    PaoLong arbSrcStart{0, "%ld", 100000, 0, 1, 0x0C63, 0x088B, 0xFF};
    // The step is 2 and the range starts at 2, so stepping from the initial 500 stays on even
    // lengths. The unit is part of the format; the stored number counts thousands of points.
    PaoInt arbSrcLen{500, "%4d kPts", 10000, 2, 2, 0x0C63, 0x0883, 0xFF};
    PaoAmplitude ssAmp{10000, 0, 0x1063, 0x087A};
    PaoAmplitude ssIdealRef{1000, 0, 0x1063, 0x0872};
    PaoFloat ssRefUpper{3, "%5.01f dB", 30, 0.1f, 0.1f, 0x1063, 0x086A, 0};
    // The highest value, -0.1, is below the lowest value of ssRefUpper, 0.1. The two limits
    // therefore can't cross or meet, and no check of one against the other is needed.
    PaoFloat ssRefLower{-3, "%5.01f dB", -0.1f, -30, 0.1f, 0x1063, 0x0862, 0};
    PaoAmplitude ssMaxSource{10000, 0, 0x1063, 0x085A};
    PaoChoice ssRamping{0, Last(kOffOn), kOffOn, 0x1063, 0x0852, 0};
    // The range excludes zero, so the ramp has a finite duration at any permitted rate.
    PaoFloat ssRampRate{1, "%10.3g V/S", 500, 0.001f, 1, 0x1063, 0x084A, 0};
    PaoChoice inputSource{0, Last(kInputSources), kInputSources, 0x1C23, 0x080A, 0xFF};
    PaoChoice ssAutoLevel{0, Last(kAutoLevel), kAutoLevel, 0x1023, 0x0806, 0};

    // List 4, "Limit Setings:": pairs.
    PaoChoice limit0[2]{{1, Last(kHideShow), kHideShow, 0x0044, 0x082A, 0},
                        {1, Last(kHideShow), kHideShow, NL(0x0044), 0x082A, 1}};
    PaoChoice limit1[2]{{0, Last(kOffOn), kOffOn, 0x0024, 0x0816, 0},
                        {0, Last(kOffOn), kOffOn, NL(0x0024), 0x0816, 1}};
    PaoChoice limit2[2]{{0, Last(kOffOn), kOffOn, 0x0024, 0x080A, 0},
                        {0, Last(kOffOn), kOffOn, NL(0x0024), 0x080A, 1}};

    // List 5, "Input Settings:".
    PaoFloat refImpedance{50, "%10.4g ", 1e+06f, 1, 1, 0x4025, 0x08A2, 0xFF};
    PaoChoice autoOffset{1, Last(kOffOn), kOffOn, 0x4005, 0x089A, 0};
    // As with the engineering units, both channels are separate members in the settings list:
    // three settings for channel 1, then the same three for channel 2. kInputLabels follows this
    // grouping, and from the filters on it alternates between the channels.
    PaoChoice inputMode1{0, Last(kInputModes), kInputModes, 0x4005, 0x0893, 0};
    PaoChoice grounding1{0, Last(kGrounding), kGrounding, 0x4005, 0x088B, 0};
    PaoChoice coupling1{0, Last(kCoupling), kCoupling, 0x4005, 0x0883, 0};
    PaoChoice inputMode2{0, Last(kInputModes), kInputModes, 0x4005, 0x087B, 1};
    PaoChoice grounding2{0, Last(kGrounding), kGrounding, 0x4005, 0x0873, 1};
    PaoChoice coupling2{0, Last(kCoupling), kCoupling, 0x4005, 0x086B, 1};
    PaoChoice aaFilter1{1, Last(kOffOn), kOffOn, 0x4005, 0x0863, 0};
    PaoChoice aaFilter2{1, Last(kOffOn), kOffOn, 0x4005, 0x085B, 1};
    PaoChoice aWeight1{0, Last(kOffOn), kOffOn, 0x4005, 0x0853, 0};
    PaoChoice aWeight2{0, Last(kOffOn), kOffOn, 0x4005, 0x084B, 1};
    PaoChoice autoRange1{0, Last(kAutoRange), kAutoRange, 0x0005, 0x0842, 0};
    PaoChoice autoRange2{0, Last(kAutoRange), kAutoRange, 0x0005, 0x083A, 1};
    // Start and length of the playback belong to no channel, hence the 0xFF. The start counts
    // single units up to 100000, whereas the length is in thousands of points per channel.
    PaoLong playbackStart{0, "%ld", 100000, 0, 1, 0x0005, 0x0832, 0xFF};
    PaoInt playbackLength{500, "%4d kPts/ch", 10000, 2, 2, 0x0005, 0x082A, 0xFF};
    PaoChoice playbackMode{1, Last(kPlaybackModes), kPlaybackModes, 0x4025, 0x0823, 0};
    PaoChoice playbackSpeed{0, Last(kPlaybackSpeeds), kPlaybackSpeeds, 0x0005, 0x081A, 0};
    // Runs from -50 to 34 dBV in steps of 2, which makes 43 ranges. The initial 0 is on that grid;
    // an odd initial value would put all steps between the intended ones.
    PaoInt inputRange1{0, "%4d dBV", 34, -50, 2, 0x4005, 0x080B, 0};
    PaoInt inputRange2{0, "%4d dBV", 34, -50, 2, 0x4005, 0x0807, 1};

    // List 6, "Trigger Settings:".
    PaoChoice trigSrcMode{1, Last(kTrigSrcModes), kTrigSrcModes, 0x4006, 0x082F, 0};
    PaoChoice trigMode{0, Last(kTrigModes), kTrigModes, 0x4006, 0x081B, 0};
    PaoChoice trigSource{0, Last(kTrigSources), kTrigSources, 0x4006, 0x0817, 0};
    // The range is not symmetric: -100% is allowed but the top is 99%.
    PaoInt trigLevel{0, "%d%%", 99, -100, 1, 0x4006, 0x0813, 0};
    PaoChoice trigSlope{0, Last(kSlopes), kSlopes, 0x4006, 0x080F, 0};
    // Negative delays are allowed down to -8000 bins, so code using the value must keep it signed.
    // The letter in the name is not a channel: both delays carry channel number 0.
    PaoLong delayA{0, "%ld bins", 100000, -8000, 1, 0x4426, 0x080B, 0};
    PaoLong delayB{0, "%ld bins", 100000, -8000, 1, 0x4426, 0x0807, 0};

    // List 7, "General System Settings:".
    PaoLong sys0{0, "%ld", 1000000, 0, 1, 0x0007, 0x0886, 0};
    // The number in these names is the position in List 7, with sys0 at 0. ListLabels has no table
    // for this list.
    PaoChoice sys1{1, Last(kQuietNoisy), kQuietNoisy, 0x0007, 0x0883, 0};
    PaoChoice sys2{0, Last(kHostInst), kHostInst, 0x0007, 0x087F, 0};
    // The initial index 6 is the last entry, "PCX 8 bit".
    PaoChoice sys3{6, Last(kPrinters), kPrinters, 0x0007, 0x087B, 0};
    PaoChoice sys4{1, Last(kPlotters), kPlotters, 0x0007, 0x0877, 0};
    PaoChoice sys5{0, Last(kPorts), kPorts, 0x0007, 0x0873, 0};
    PaoInt sys6{2, "%4d", 30, -1, 1, 0x0007, 0x086F, 0};
    PaoChoice sys7{0, Last(kPlotWhat), kPlotWhat, 0x0007, 0x086B, 0};
    PaoChoice sys8{1, Last(kPlotForm), kPlotForm, 0x0007, 0x0867, 0};
    // This and the next setting share one table of shades but start at different entries, 2 for
    // "12%" and 0 for "White".
    PaoChoice sys9{2, Last(kShades), kShades, 0x0007, 0x0863, 0};
    PaoChoice sys10{0, Last(kShades), kShades, 0x0007, 0x085F, 0};
    PaoChoice sys11{0, Last(kBlackWhite), kBlackWhite, 0x0007, 0x085B, 0};
    PaoChoice sys12{0, Last(kScreenColours), kScreenColours, 0x0007, 0x0857, 0};
    PaoInt sys13{1, "%4d", 8, 1, 1, 0x0007, 0x0853, 0};
    PaoInt sys14{1, "%4d", 8, 1, 1, 0x0007, 0x084F, 0};
    PaoInt sys15{1, "%4d", 8, 1, 1, 0x0007, 0x084B, 0};
    PaoInt sys16{1, "%4d", 8, 1, 1, 0x0007, 0x0847, 0};
    PaoInt sys17{0, "%2d", 1, 0, 1, 0x0007, 0x0842, 0};
    PaoInt sys18{50, "%4d", 100, 0, 1, 0x0007, 0x083E, 0};
    PaoInt sys19{100, "%4d", 100, 0, 1, 0x0007, 0x083A, 0};
    PaoChoice sys20{1, Last(kNoYes), kNoYes, 0x0007, 0x0836, 0};
    PaoString sys21{0, 40, "", 0x0007, 0x0832};
    PaoChoice sys22{1, Last(kSingleDual), kSingleDual, 0x0007, 0x082F, 0};
    PaoChoice sys23{1, Last(kOffOn), kOffOn, 0x4007, 0x082B, 0};
    PaoChoice sys24{1, Last(kOffOn), kOffOn, 0x0007, 0x0827, 0};
    PaoChoice sys25{1, Last(kQuietNoisy), kQuietNoisy, 0x0007, 0x0823, 0};
    PaoInt sys26{10, "%2d m", 60, 1, 1, 0x0007, 0x081F, 0};
    PaoChoice sys27{1, Last(kOffOn), kOffOn, 0x4007, 0x081B, 0};
    PaoInt sys28{250, "%3d", 255, 150, 1, 0x4007, 0x0817, 0};
    PaoInt sys29{45, "%3d", 90, 0, 1, 0x4007, 0x0813, 0};
    PaoChoice sys30{1, Last(kOffOn), kOffOn, 0x0007, 0x080F, 0};
    PaoChoice sys31{0, Last(kBinRounding), kBinRounding, 0x0007, 0x080B, 0};

    // List 8, "User Math Settings:": the five user constants, then the definitions of
    // the user functions; chan holds the index of the measurement defined.
    PaoComplex userConst[5]{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    // The first number is an index into measOptions: 16 to 20 are FFTUsrFn1 to 5, 25 to 29
    // OctUsrFn1 to 5 and 34 to 38 SSUsrFn1 to 5. The gaps are the built-in measurements. A change
    // to the order of measOptions has to be carried into this table, kMeasRows and
    // kMeasDescrInitial alike.
    PaoString userFn[15]{
        {16, 31, "", 0x4028, 0x089F}, {17, 31, "", 0x4028, 0x089B}, {18, 31, "", 0x4028, 0x0897},
        {19, 31, "", 0x4028, 0x0893}, {20, 31, "", 0x4028, 0x088F}, {25, 31, "", 0x4028, 0x0877},
        {26, 31, "", 0x4028, 0x0873}, {27, 31, "", 0x4028, 0x086F}, {28, 31, "", 0x4028, 0x086B},
        {29, 31, "", 0x4028, 0x0867}, {34, 31, "", 0x4028, 0x084F}, {35, 31, "", 0x4028, 0x084B},
        {36, 31, "", 0x4028, 0x0847}, {37, 31, "", 0x4028, 0x0843}, {38, 31, "", 0x4028, 0x083F}};

    // List 9, "Capture Settings:".
    PaoChoice captEnable{1, Last(kOffOn), kOffOn, 0x0069, 0x0817, 0};
    // Zero is a permitted length here, unlike for playbackLength and arbSrcLen, whose ranges start
    // at 2.
    PaoInt captLength{500, "%4d kPts/ch", 10000, 0, 2, 0x0069, 0x0813, 0xFF};
    PaoRate captRate{19, 19, 0x4029, 0x080F, 0};
    PaoChoice captMode{0, Last(kCaptModes), kCaptModes, 0x4029, 0x080B, 0xFF};
    // Starts at 2, "Ch1+Ch2", so both channels are captured unless this is changed.
    PaoChoice captChannels{2, Last(kCaptChannels), kCaptChannels, 0x4029, 0x0807, 0xFF};

    // List 10, "Communications Settings:".
    PaoChoice comm0{1, Last(kInterfaces), kInterfaces, 0x400A, 0x081B, 0};
    PaoInt comm1{10, "%4d", 30, 0, 1, 0x400A, 0x0817, 0};
    PaoChoice comm2{1, Last(kNoYes), kNoYes, 0x400A, 0x0812, 0};
    // The initial index 4 is "9600 bd"; together with the next two settings the line starts at 8
    // data bits without parity.
    PaoChoice comm3{4, Last(kBauds), kBauds, 0x400A, 0x080F, 0};
    PaoChoice comm4{1, Last(kDataBits), kDataBits, 0x000A, 0x080A, 0};
    PaoChoice comm5{0, Last(kParity), kParity, 0x000A, 0x0806, 0};

    // List 11, "DRAM settings:".
    PaoInt dram0{500, "%d Blks", 10000, 0, 2, 0x002B, 0x0823, 0xFF};
    PaoInt dram1{490, "%d Blks", 10000, 0, 2, 0x002B, 0x081F, 0xFF};
    // Steps by 1 block, while the two settings above it step by 2.
    PaoInt dram2{2, "%d Blks", 10000, 0, 1, 0x002B, 0x081B, 0xFF};

    // List 12, "File List:": the modal parameters.
    PaoChoice modalValid{0, Last(kNoYes), kNoYes, 0x000C, 0x2051, 0};
    // modalValid before it is single, and the six settings from here are pairs. kFileLabels has an
    // empty first entry for modalValid, so that "Ref. Name: " lines up with this one.
    PaoString refName[2]{{0, 10, "NONE", 0x000C, 0x202A}, {1, 10, "NONE", NL(0x000C), 0x202A}};
    PaoInt refNumber[2]{{1, "%d", 32767, -32767, 1, 0x000C, 0x2026, 0},
                        {1, "%d", 32767, -32767, 1, NL(0x000C), 0x2026, 1}};
    // The initial 6 is "Scalar", the middle of kDirections.
    PaoChoice refDir[2]{{6, Last(kDirections), kDirections, 0x000C, 0x2022, 0},
                        {6, Last(kDirections), kDirections, NL(0x000C), 0x2022, 1}};
    PaoString respName[2]{{0, 10, "NONE", 0x000C, 0x2016}, {1, 10, "NONE", NL(0x000C), 0x2016}};
    PaoInt respNumber[2]{{1, "%d", 32767, -32767, 1, 0x000C, 0x2012, 0},
                         {1, "%d", 32767, -32767, 1, NL(0x000C), 0x2012, 1}};
    PaoChoice respDir[2]{{6, Last(kDirections), kDirections, 0x000C, 0x200E, 0},
                         {6, Last(kDirections), kDirections, NL(0x000C), 0x200E, 1}};

    // Settings of the Null List only, never written to files.
    PaoChoice online[2]{{0, Last(kOnline), kOnline, nlLst, 0, 0},
                        {0, Last(kOnline), kOnline, nlLst, 0, 1}};
    // The flags are just the Null List, with no NL call, since neither channel enters a settings
    // list.
    PaoChoice statusPage{0, Last(kStatusPage), kStatusPage, nlLst, 0, 0};
    PaoInt nullInt{0, "%4d", 32767, 0, 1, nlLst, 0, 0};
    // Unlike the pairs above, both elements are in the Null List. They are linked all the same, so
    // the second is reached through the first in the same way.
    PaoChoice nullOffOn[2]{{0, Last(kOffOn), kOffOn, nlLst, 0, 0},
                           {0, Last(kOffOn), kOffOn, nlLst, 0, 1}};
    PaoInt nullIntPair[2]{{10, "%4d", 32767, 0, 1, nlLst, 0, 0},
                          {10, "%4d", 32767, 0, 1, nlLst, 0, 1}};

    Catalogue();
};

// Takes exactly an array of two, so passing a single setting or the five user constants fails to
// compile. The link is one way: the first element gets a pointer to the second, and the second is
// left as its constructor made it.
template <class T>
void Link(T (&pair)[2]) {
    pair[0].twin = &pair[1];
}

// The members are fully constructed, in the order of their declaration, before this body runs, so
// the addresses taken here refer to finished objects. They stay valid because the record is
// allocated once and is not moved. A new pair needs a Link call of its own here, as nothing else
// in the construction sets twin.
Catalogue::Catalogue() {
    Link(measureGroup), Link(measurement), Link(baseFreq), Link(startFreq), Link(span);
    Link(fftLines), Link(window), Link(windowTwin), Link(linAvgMode), Link(forceLength);
    Link(expoTc), Link(averaging), Link(avgMode), Link(avgType), Link(impulse);
    Link(numAvgs), Link(timeRecIncr), Link(overloadReject), Link(meas28), Link(meas29);
    Link(meas30), Link(meas31), Link(octRes), Link(octChannels), Link(confidence);
    Link(octSpan), Link(octIntTime), Link(octAvgType), Link(numPoints), Link(sweepRepeat);
    Link(settleCycles), Link(intCycles), Link(sweepStart), Link(sweepStop);
    Link(settleTime), Link(ssIntTime), Link(autoRes), Link(maxSkip), Link(faster);
    Link(slower), Link(sweepType), Link(ddxWindow), Link(meas52), Link(meas53);

    Link(viewType), Link(viewUnits), Link(view2), Link(view3), Link(view4), Link(view5);
    Link(view6), Link(view7), Link(view8), Link(view9), Link(view10), Link(view11);
    Link(view12), Link(view13), Link(view14), Link(view15), Link(view16), Link(view17);
    Link(view18), Link(view19), Link(view20), Link(view21), Link(view22), Link(view23);
    Link(view24), Link(view25), Link(view26), Link(view27), Link(view28), Link(view29);
    Link(view30), Link(view31), Link(view32), Link(view33), Link(view34), Link(view35);
    Link(view36);

    // Linking has no effect on list order, which was settled when the members were constructed;
    // the calls are grouped by list for reading.
    Link(limit0), Link(limit1), Link(limit2);
    Link(refName), Link(refNumber), Link(refDir), Link(respName), Link(respNumber);
    Link(respDir);
    Link(online), Link(nullOffOn), Link(nullIntPair);

    // The sine amplitudes know each other.
    sineAmp1.partner = &sineAmp2, sineAmp1.partnerIndex = 0;
    // The pointers run in both directions, and partnerIndex tells each amplitude its own place: 0
    // for the first, 1 for the second. Both objects belong to the same record and are destroyed
    // with it, so neither owns the other.
    sineAmp2.partner = &sineAmp1, sineAmp2.partnerIndex = 1;
}

// The single owner of the settings. Null means that the lists are not built, which is what
// ListsBuilt reports.
Catalogue* catalogue = nullptr;

// The accessors in namespace cat go through here, so BuildLists must have run before the first of
// them is used. The references they return point into the record and are dangling after
// DestroyLists or another BuildLists, so they should not be kept across either.
Catalogue& C() {
    ASSERT(catalogue);
    return *catalogue;
}

// Any number but 1 becomes 0, including the 0xFF of settings without a channel. The result is
// therefore valid for the arrays of two, and a wrong channel number silently reads channel 1.
int Ch(int ch) { return ch == 1 ? 1 : 0; }

// ---- Label tables --------------------------------------------------------------------

const char* const kMeasLabels[] = {"Measure Group: ",
                                   "Measurement: ",
                                   "Ch1 Eng. Units: ",
                                   "Ch2 Eng. Units: ",
                                   "Ch1 EU Label: ",
                                   "Ch2 EU Label: ",
                                   "Ch1 User Label: ",
                                   "Ch2 User Label: ",
                                   "Ch1 EU/Volt: ",
                                   "Ch2 EU/Volt: ",
                                   "Base Freq.: ",
                                   "Start Freq.: ",
                                   "Span: ",
                                   "FFT Lines: ",
                                   "Window: ",
                                   "",
                                   "Linear Avg. Mode: ",
                                   "Force Length: ",
                                   "Expo TC: ",
                                   "Averaging: ",
                                   "Averaging Mode: ",
                                   "Averaging Type: ",
                                   "Impulse: ",
                                   "# Avgs: ",
                                   "Time Record Incr.: ",
                                   "Overload Reject: ",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "",
                                   "Octave Resolution: ",
                                   "Octave Channels: ",
                                   "Confidence: ",
                                   "Octave Span: ",
                                   "Integration Time: ",
                                   "Averaging Type: ",
                                   "# of Points: ",
                                   "",
                                   "Settle Cycles: ",
                                   "Integration Cycles: ",
                                   "Start: ",
                                   "Stop: ",
                                   "Settle Time: ",
                                   "Integration Time: ",
                                   "Auto Resolution: ",
                                   "Max Skip Size: ",
                                   "Faster Threshold: ",
                                   "Slower Threshold: ",
                                   "Type: ",
                                   "d/dx window (%): ",
                                   "",
                                   ""};
// Entry n is the label of the n-th setting of List 3, counting from 0: "Sine Amp 2: " is at 7, as
// sineAmp2 is. The same rule holds for the other label tables.
const char* const kSourceLabels[] = {
    "Source: ",       "Source Period: ",      "Source Type: ",        "Sine Freq 1: ",
    "Sine Freq 2: ",  "Sine Amp 1: ",         "Src Offset: ",         "Sine Amp 2: ",
    "Noise Amp: ",    "Noise Burst: ",        "Noise Type: ",         "Chirp Amp: ",
    "Chirp Burst: ",  "Chirp Source: ",       "Arb Src Amp: ",        "Arb Src Buf: ",
    "Arb Src Rate: ", "Arb Src Start: ",      "Arb Src Len: ",        "SS Amp: ",
    "SS Ideal Ref: ", "SS Ref Upper Limit: ", "SS Ref Lower Limit: ", "SS Max Source: ",
    "SS Ramping: ",   "SS Ramp Rate: ",       "Input Source: ",       "SS Auto Level: "};
// The 20 texts follow List 5 from refImpedance to inputRange2. The channel is part of the text
// here because both channels have their settings in this list.
const char* const kInputLabels[] = {
    "dBm Ref. Imped.: ", "Auto Offset: ",    "Ch1 Input Mode: ",  "Ch1 Grounding: ",
    "Ch1 Coupling: ",    "Ch2 Input Mode: ", "Ch2 Grounding: ",   "Ch2 Coupling: ",
    "Ch1 AA Filter: ",   "Ch2 AA Filter: ",  "Ch1 A-Wt Fitler: ", "Ch2 A-Wt Filter: ",
    "Ch1 AutoRange: ",   "Ch2 AutoRange: ",  "Playback Start: ",  "Playback Length: ",
    "Playback Mode: ",   "Playback Speed: ", "Ch1 Input Range: ", "Ch2 Input Range: "};
// Seven texts for the seven settings of List 6, from trigSrcMode to delayB.
const char* const kTriggerLabels[] = {
    "Trig'd Source Mode: ", "Trigger Mode: ", "Trigger Source: ", "Trigger Level: ",
    "Trigger Slope: ",      "Delay A: ",      "Delay B: "};
const char* const kFileLabels[] = {"",
                                   "Ref. Name: ",
                                   "Ref. Number: ",
                                   "Ref. Direction: ",
                                   "Resp. Name: ",
                                   "Resp. Number: ",
                                   "Resp. Direction: "};

}  // namespace

// ---- Building and destroying ---------------------------------------------------------

void ClearLists();  // action.cpp

// Brings all settings to their initial state, and may be called again to reset them. The order
// matters: old objects go first, the lists are emptied, the range rows and descriptors get their
// initial contents, and the settings are constructed last. Values set earlier are lost, as are
// references to the old objects.
void BuildLists() {
    // Without this a second build would leak the old record and drop the pointer to objects that
    // might still be entered in the lists.
    if (catalogue) DestroyLists();
    ClearLists();
    paoGrowth = 20;
    // The program can alter the working copy, so it is restored from the constants. The length is
    // that of the destination, and both arrays must therefore keep the same dimensions.
    std::memcpy(measDescr, kMeasDescrInitial, sizeof measDescr);
    // The rows are copied in place, so tables that point to them stay valid. Copying also resets
    // the last-used indices left by an earlier run of the settings.
    for (int ch = 0; ch < 2; ++ch) {
        std::memcpy(avgTypeRows[ch], kAvgTypeRows, sizeof kAvgTypeRows);
        std::memcpy(windowRows[ch], kWindowRows, sizeof kWindowRows);
        std::memcpy(windowTwinRows[ch], kWindowRows, sizeof kWindowRows);
        std::memcpy(pos28Rows[ch], kPos28Rows, sizeof kPos28Rows);
        // This source differs by channel, so that channel 2 starts on the ch2 measurements. The
        // other tables in the loop give both channels the same contents.
        std::memcpy(measRows[ch], kMeasRows[ch], sizeof kMeasRows[ch]);
        measRanges[ch] = Table(measRows[ch], 3);
    }
    std::memcpy(unitsRows, kUnitsRows, sizeof kUnitsRows);
    unitsRanges = Table(unitsRows, 7);
    // Comes last because the constructors receive tables over the rows filled above. Constructing
    // the members also enters them in the lists. The pointer is assigned after construction has
    // finished, so no accessor can be used from inside a constructor.
    catalogue = new Catalogue;
}

// Harmless when nothing is built: deleting a null pointer does nothing and the lists are just
// cleared. The objects are deleted before ClearLists, so their destructors run while the lists are
// still as they were.
void DestroyLists() {
    delete catalogue;
    // BuildLists and ListsBuilt both test this pointer. Left unchanged, it would make the next
    // build delete the same record again.
    catalogue = nullptr;
    ClearLists();
}

// The way to ask before using an accessor of namespace cat, since those assert that the catalogue
// exists.
bool ListsBuilt() { return catalogue != nullptr; }

// Returns the label table of a list and stores its length in count, which may be null. The tables
// are static, so the caller must not free them and may keep the pointer across a rebuild. Single
// entries can be empty texts, for settings that have no label.
const char* const* ListLabels(int16_t list, int16_t* count) {
    const char* const* t = nullptr;
    int16_t n = 0;
    switch (list) {
        case measLst:
            // The length comes from sizeof on the array itself, which works because the table's
            // type is still known here; through the pointer t it would give the size of a pointer.
            t = kMeasLabels, n = int16_t(sizeof kMeasLabels / sizeof *kMeasLabels);
            break;
        case srcLst:
            t = kSourceLabels, n = int16_t(sizeof kSourceLabels / sizeof *kSourceLabels);
            break;
        case inputLst:
            t = kInputLabels, n = int16_t(sizeof kInputLabels / sizeof *kInputLabels);
            break;
        case trigLst:
            t = kTriggerLabels, n = int16_t(sizeof kTriggerLabels / sizeof *kTriggerLabels);
            break;
        case fileLst:
            t = kFileLabels, n = int16_t(sizeof kFileLabels / sizeof *kFileLabels);
            break;
        // Lists without a label table, such as the view or system settings, give null and a count
        // of 0, so a loop over the count needs no separate test.
        default:
            break;
    }
    if (count) *count = n;
    return t;
}

// ---- Settings consulted by name ------------------------------------------------------

namespace cat {
PaoInt& PaoVer() { return C().paoVer; }
// Each per-channel accessor takes 0 for channel 1 and 1 for channel 2 and returns the live object,
// so a change made through the reference changes the setting itself.
PaoChoice& MeasureGroup(int ch) { return C().measureGroup[Ch(ch)]; }
PaoMeasurement& Measurement(int ch) { return C().measurement[Ch(ch)]; }
// Engineering units and labels are separate members and not arrays, so the choice is made by a
// condition. The meaning of ch is the same as for the others.
PaoChoice& EngUnits(int ch) { return Ch(ch) ? C().engUnits2 : C().engUnits1; }
PaoChoice& EuLabel(int ch) { return Ch(ch) ? C().euLabel2 : C().euLabel1; }
PaoString& UserLabel(int ch) { return Ch(ch) ? C().userLabel2 : C().userLabel1; }
PaoEuPerVolt& EuPerVolt(int ch) { return Ch(ch) ? C().euPerVolt2 : C().euPerVolt1; }
PaoChoice& BaseFreq(int ch) { return C().baseFreq[Ch(ch)]; }
PaoFreqSet& StartFreq(int ch) { return C().startFreq[Ch(ch)]; }
PaoSpan& Span(int ch) { return C().span[Ch(ch)]; }
PaoChoice& FftLines(int ch) { return C().fftLines[Ch(ch)]; }
PaoRangedChoice& Window(int ch) { return C().window[Ch(ch)]; }
// Gives the second window setting of the same channel, not the window of the other channel; that
// one is Window with the other ch.
PaoRangedChoice& WindowTwin(int ch) { return C().windowTwin[Ch(ch)]; }
PaoChoice& Averaging(int ch) { return C().averaging[Ch(ch)]; }
PaoChoice& AveragingMode(int ch) { return C().avgMode[Ch(ch)]; }
// The setting at position 21 of List 1, labelled "Averaging Type: ". The octave setting at
// position 37 has the same label but different options, so index 2 is "Fixed Length" here and
// "Peak Hold" in OctAveragingType.
PaoRangedChoice& FftAveragingType(int ch) { return C().avgType[Ch(ch)]; }
PaoInt& NumAvgs(int ch) { return C().numAvgs[Ch(ch)]; }
PaoChoice& OctaveResolution(int ch) { return C().octRes[Ch(ch)]; }
PaoChoice& OctaveChannels(int ch) { return C().octChannels[Ch(ch)]; }
PaoOctaveSpan& OctaveSpan(int ch) { return C().octSpan[Ch(ch)]; }
// The octave integration time, not ssIntTime, although both are labelled "Integration Time: ".
PaoFloatUnits& OctIntegrationTime(int ch) { return C().octIntTime[Ch(ch)]; }
PaoChoice& OctAveragingType(int ch) { return C().octAvgType[Ch(ch)]; }
// With the three sweep accessors below it, this supplies SweepPoint, which names no channel in its
// calls and so uses the default argument.
PaoInt& NumPoints(int ch) { return C().numPoints[Ch(ch)]; }
PaoFloatUnits& SweepStart(int ch) { return C().sweepStart[Ch(ch)]; }
PaoFloatUnits& SweepStop(int ch) { return C().sweepStop[Ch(ch)]; }
PaoChoice& SweepType(int ch) { return C().sweepType[Ch(ch)]; }
PaoViewType& ViewType(int ch) { return C().viewType[Ch(ch)]; }
PaoUnitsChoice& ViewUnits(int ch) { return C().viewUnits[Ch(ch)]; }
// Takes no channel, because the source settings exist once for the whole instrument.
PaoAmplitude& SrcOffset() { return C().srcOffset; }
PaoChoice& ModalValid() { return C().modalValid; }
// For this and the five accessors below, channel 1 is the element in the File List and channel 2
// its twin in the Null List.
PaoString& RefName(int ch) { return C().refName[Ch(ch)]; }
PaoInt& RefNumber(int ch) { return C().refNumber[Ch(ch)]; }
PaoChoice& RefDirection(int ch) { return C().refDir[Ch(ch)]; }
PaoString& RespName(int ch) { return C().respName[Ch(ch)]; }
PaoInt& RespNumber(int ch) { return C().respNumber[Ch(ch)]; }
PaoChoice& RespDirection(int ch) { return C().respDir[Ch(ch)]; }
}  // namespace cat
