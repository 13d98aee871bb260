// SDF measurement to display settings: the measure group and measurement tables, the
// FFT lines, window and averaging rules, the octave span and the sweep, the refusals of
// the trace writer, and the platform-version switch of the driver.
#include "sdfconv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/buffer.h"
#include "needs.h"
#include "params/action.h"
#include "trcimp.h"
#include "e2e/harness.h"

using namespace trcimp;

namespace {

// The records are raw bytes with fields at offsets such as 102 and 110 that need not suit the
// type's alignment, so these helpers copy bytes instead of casting the pointer. The value goes in
// with the host's byte order, and the offset is not checked against the record's size.
void Set16(uint8_t* rec, int off, int16_t v) { std::memcpy(rec + off, &v, 2); }
void Set32(uint8_t* rec, int off, int32_t v) { std::memcpy(rec + off, &v, 4); }
void SetF32(uint8_t* rec, int off, float v) { std::memcpy(rec + off, &v, 4); }
void SetF64(uint8_t* rec, int off, double v) { std::memcpy(rec + off, &v, 8); }

// A fresh catalogue and blank SDF records for every test.
class SdfConvTest : public ::testing::Test {
protected:
    // Tests with a table of cases call this again by hand for each case, on top of the call gtest
    // makes. That is why it first destroys lists that already exist.
    void SetUp() override {
        if (ListsBuilt()) DestroyLists();
        BuildLists();
        SortLists(paoGrowth);
        // A case may have changed the version text, the catalogue or the records, so all three are
        // reset together. Expectations such as a group still at 0 after a refusal depend on that.
        std::strcpy(platformVersion, "111");
        sdfRec = SdfRecords();
    }
    // The version text is a global that outlives the fixture, and the switch test leaves values
    // such as 109 in it.
    void TearDown() override { std::strcpy(platformVersion, "111"); }

    // Measurement type and data type codes, the valid points and the chosen group.
    int16_t Select(int16_t measType, int16_t dataType, int32_t points = 401) {
        // Fills just the fields that selection and point counting read, and leaves the rest of the
        // records as the test set them. The result is 0, -1 when the group is refused, or -2 when
        // the data type does not fit the group.
        Set16(sdfRec.measHdr, 126, measType);
        Set16(sdfRec.dataHdr, 28, dataType);
        Set32(sdfRec.dataHdr, 134, points);
        // This is the index of the last valid point, so the default 401 points give 400, and 0
        // points give -1.
        Set32(sdfRec.dataHdr, 138, points - 1);
        testing::internal::CaptureStdout();
        int16_t rc = SelectMeasureGroup();
        // The measurement is looked up within the chosen group, so this step must come second and
        // is skipped when no group was found.
        if (rc == 0) rc = SelectMeasurement();
        lastOut = testing::internal::GetCapturedStdout();
        return rc;
    }
    // Runs the converter of the chosen group; the trace itself fails without a file.
    std::string Convert() {
        // A return of 1 is expected from each converter because the trace step fails. The settings
        // are in the catalogue by then, which lets the tests read them after this call. Select
        // must have run first, since the group decides the branch.
        testing::internal::CaptureStdout();
        MemSocket out(16);
        switch (sdfRec.group) {
            case kGroupFft:
                EXPECT_EQ(ConvertFft(&out), 1);
                break;
            case kGroupOctave:
                EXPECT_EQ(ConvertOctave(&out), 1);
                break;
            default:
                EXPECT_EQ(ConvertSweptSine(&out), 1);
                break;
        }
        return testing::internal::GetCapturedStdout();
    }
    // Holds what the last Select printed; Convert returns its own output instead.
    std::string lastOut;
};

const char kAdvice[] =
    "\nNo direct translation.  Use Trace load to put data"
    "\ndirectly into existing DX462 trace."
    "\nSee manual under: Load Trace Data";

TEST_F(SdfConvTest, MeasurementTypeChoosesTheGroup) {
    struct Case {
        int16_t type, group;
    } cases[] = {{0, 0}, {1, 0},  {3, 0},  {7, 0},  {10, 0}, {5, 1},   {2, 2},
                 {9, 2}, {11, 2}, {4, -1}, {6, -1}, {8, -1}, {12, -1}, {-99, -1}};
    for (const Case& c : cases) {
        SetUp();
        Set16(sdfRec.measHdr, 126, c.type);
        testing::internal::CaptureStdout();
        int16_t rc = SelectMeasureGroup();
        std::string out = testing::internal::GetCapturedStdout();
        // A refused type must leave the group at 0. The fresh setup makes this meaningful, as an
        // earlier case may have stored group 2.
        if (c.group < 0) {
            EXPECT_EQ(rc, -1) << c.type;
            EXPECT_EQ(out, kAdvice) << c.type;
            EXPECT_EQ(cat::MeasureGroup(0).value(), 0) << c.type;
            continue;
        }
        EXPECT_EQ(rc, 0) << c.type;
        EXPECT_EQ(out, "");
        EXPECT_EQ(cat::MeasureGroup(0).value(), c.group) << c.type;
        EXPECT_EQ(cat::MeasureGroup(1).value(), c.group) << c.type;
        // The stored row of the measurement entry has to follow the group, because it picks the
        // table in which measurement values are looked up.
        EXPECT_EQ(cat::Measurement(0).r.stored, c.group) << c.type;
    }
}

TEST_F(SdfConvTest, DataTypeChoosesTheMeasurement) {
    struct Case {
        int16_t measType, dataType, measurement;
    } cases[] = {{0, 0, 2},   {0, 1, 0},   {0, 2, 0},   {0, 3, 8},  {0, 4, 9},
                 {0, 5, 11},  {0, 6, 13},  {0, 9, 7},   {0, 7, -2}, {0, 11, -2},
                 {5, 11, 21}, {5, 12, 21}, {5, 39, 21}, {5, 2, -2}, {2, 1, 30},
                 {2, 3, 32},  {2, 4, 33},  {2, 0, -2},  {2, 12, -2}};
    // The same data type code means different things in different groups: code 4 gives measurement
    // 9 for type 0 but 33 for type 2, and code 11 is refused for type 0 but gives 21 for type 5.
    for (const Case& c : cases) {
        SetUp();
        int16_t rc = Select(c.measType, c.dataType);
        if (c.measurement < 0) {
            EXPECT_EQ(rc, -2) << c.measType << "/" << c.dataType;
            EXPECT_EQ(lastOut, kAdvice);
        } else {
            EXPECT_EQ(rc, 0) << c.measType << "/" << c.dataType;
            EXPECT_EQ(cat::Measurement(0).value(), c.measurement)
                << c.measType << "/" << c.dataType;
        }
    }
}

TEST_F(SdfConvTest, FftLinesAndWindowFollowThePoints) {
    struct Case {
        const char* what;
        int16_t dataType;
        int32_t points;
        int16_t windowCode;  // -1: no channel header
        int16_t lines, window;
    } cases[] = {
        {"spectrum of 101 points", 2, 101, 1, 0, 2},
        {"spectrum of 201 points", 2, 201, 2, 1, 1},
        {"spectrum of 401 points", 2, 401, 4, 2, 5},
        {"spectrum of 801 points", 2, 801, 5, 3, 6},
        {"spectrum of 1601 points is limited", 2, 1601, 10, 3, 4},
        {"unknown window code keeps BMH", 2, 401, 7, 2, 3},
        {"code 3 is Uniform outside correlations", 2, 401, 3, 2, 0},
        {"code 15", 2, 401, 15, 2, 9},
        {"no channel header keeps BMH", 2, 401, -1, 2, 3},
        {"baseband time record of 1024 points", 0, 1024, 1, 2, 2},
        {"auto-correlation with window code 3", 5, 801, 3, 2, 8},
        {"auto-correlation without channel header", 5, 801, -1, 3, 10},
        {"cross-correlation with Hanning", 6, 801, 1, 3, 2},
    };
    // Line indexes 0 to 3 stand for 100, 200, 400 and 800 lines. A spectrum has one point more
    // than lines, so 401 points give index 2, while a time record has 2.56 points per line, so
    // 1024 points also give 2. For correlations the window counts too: 801 points give 2 with
    // window 8, but 3 with window 10 or 2.
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(0, c.dataType, c.points), 0) << c.what;
        // Centre 6400 Hz less half of the 12800 Hz span is 0 Hz, hence the start count of 0
        // expected below.
        SetF64(sdfRec.measHdr, 102, 6400.0);
        SetF64(sdfRec.measHdr, 110, 12800.0);
        // A code of -1 is still written to the header on the next line, but this flag tells the
        // converter that there is no channel header to read.
        sdfRec.haveChannel = c.windowCode >= 0;
        Set16(sdfRec.chanHdr, 64, c.windowCode);
        Convert();
        EXPECT_EQ(cat::FftLines().value(), c.lines) << c.what;
        EXPECT_EQ(cat::Window().value(), c.window) << c.what;
        bool correlation = c.dataType == 5 || c.dataType == 6;
        // Correlations take their windows from a second table, row 1, so a window value has
        // meaning only together with the stored row.
        EXPECT_EQ(cat::Window().r.stored, correlation ? 1 : 0) << c.what;
        EXPECT_EQ(cat::BaseFreq().value(), 1) << c.what;
        EXPECT_EQ(cat::StartFreq().start.stored.count, 0) << c.what;
    }
}

// A spectrum of more than 800 lines keeps its line spacing: one span step down for each
// doubling, with a warning of what the display keeps. Time records and correlations keep
// the span, since cutting them so would change their sample interval.
TEST_F(SdfConvTest, WideSpectrumKeepsItsLineSpacing) {
    struct Case {
        const char* what;
        int16_t dataType;
        int32_t points;
        double centre, span;
        int16_t spanIndex;  // 16: 12.8 kHz, 15: 6.4 kHz
        double startHz;
        const char* warning;  // null: none
    } cases[] = {
        {"800 lines", 2, 801, 6400, 12800, 16, 0, nullptr},
        {"1600 lines", 2, 1601, 6400, 12800, 15, 0,
         "\nWARNING: 1600 lines: the display keeps 800 lines, 0 Hz to 6.4 kHz"},
        {"3200 lines", 2, 3201, 12800, 25600, 15, 0,
         "\nWARNING: 3200 lines: the display keeps 800 lines, 0 Hz to 6.4 kHz"},
        {"zoomed, 1600 lines", 1, 1601, 10000, 12800, 15, 3600,
         "\nWARNING: 1600 lines: the display keeps 800 lines, 3.6 kHz to 10 kHz"},
        {"time record of 4096 points", 0, 4096, 6400, 12800, 16, 0, nullptr},
        {"cross-correlation of 3201 points", 6, 3201, 6400, 12800, 16, 0, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(0, c.dataType, c.points), 0) << c.what;
        // For 1600 lines over 12800 Hz the spacing is 8 Hz, and 800 lines over 6400 Hz keep it.
        // The zoomed case starts at 10000 - 6400 = 3600 Hz, and the kept 6400 Hz end at 10000 Hz.
        SetF64(sdfRec.measHdr, 102, c.centre);
        SetF64(sdfRec.measHdr, 110, c.span);
        std::string out = Convert();
        EXPECT_EQ(cat::FftLines().value(), 3) << c.what;
        EXPECT_EQ(cat::Span().value(), c.spanIndex) << c.what;
        // The start frequency is a fixed-point count in which 0x19000000 is 102400 Hz, or 4096
        // counts per Hz. 3600 Hz is thus 14745600 counts.
        EXPECT_NEAR(cat::StartFreq().start.stored.count * (102400.0 / 0x19000000), c.startHz, 0.01)
            << c.what;
        // Only the beginning is compared, since the failing trace can print its own message after
        // the warning.
        if (c.warning)
            EXPECT_EQ(out.substr(0, std::strlen(c.warning)), c.warning) << c.what;
        else
            EXPECT_EQ(out.find("WARNING"), std::string::npos) << c.what << ": " << out;
    }
}

TEST_F(SdfConvTest, WindowRowOfACorrelationDoesNotStayForTheNextFile) {
    ASSERT_EQ(Select(0, 5, 801), 0);
    Convert();
    ASSERT_EQ(cat::Window().r.stored, 1);
    // There is deliberately no new setup here: the catalogue must still carry row 1 from the
    // correlation, so that the second conversion has to put it back to 0.
    ASSERT_EQ(Select(0, 2, 401), 0);
    Convert();
    EXPECT_EQ(cat::Window().r.stored, 0);
    EXPECT_EQ(cat::Window().value(), 3);
}

TEST_F(SdfConvTest, FftSpanStartAndAveraging) {
    struct Case {
        int16_t code;
        int32_t averages;
        int16_t on, mode, type, row, numAvgs;
    } cases[] = {
        {0, 1, 0, 1, 1, 0, 2},         {1, 100000, 1, 1, 0, 0, 32767}, {2, 50, 1, 1, 1, 0, 50},
        {3, -5, 1, 0, 0, 0, 2},        {4, 2, 1, 1, 0, 0, 2},          {5, 8, 1, 2, 3, 1, 8},
        {6, 32767, 1, 2, 2, 1, 32767}, {9, 3, 0, 1, 1, 0, 3},
    };
    // The number of averages is held within 2 to 32767: 1 and -5 become 2, and 100000 becomes
    // 32767. Codes 5 and 6 use row 1 of the type table, so their types 3 and 2 are read from a
    // different list than the types of the other codes. Codes 0 and 9 turn averaging off but still
    // store the count.
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(1, 2, 401), 0);
        Set16(sdfRec.measHdr, 28, c.code);
        Set32(sdfRec.measHdr, 30, c.averages);
        SetF64(sdfRec.measHdr, 102, 10000.0);  // zoomed: 9500 Hz to 10500 Hz
        SetF64(sdfRec.measHdr, 110, 1000.0);
        Convert();
        EXPECT_EQ(cat::Averaging().value(), c.on) << c.code;
        EXPECT_EQ(cat::AveragingMode().value(), c.mode) << c.code;
        EXPECT_EQ(cat::FftAveragingType().value(), c.type) << c.code;
        EXPECT_EQ(cat::FftAveragingType().r.stored, c.row) << c.code;
        EXPECT_EQ(cat::NumAvgs().value(), c.numAvgs) << c.code;
        // 1000 Hz is nearest to the 800 Hz span (102400 Hz / 2^7) on a log scale.
        EXPECT_EQ(cat::Span().value(), 12) << c.code;
        // The start comes from the span in the file, 10000 - 500 = 9500 Hz. Using the rounded 800
        // Hz span would give 9600 Hz.
        EXPECT_NEAR(cat::StartFreq().start.stored.count * (102400.0 / 0x19000000), 9500.0, 0.01);
    }
}

TEST_F(SdfConvTest, OctaveSpanFromTheLowestBand) {
    struct Case {
        int16_t dataType;
        double lowest;
        int32_t points;
        int16_t resolution, bottom, top;
    } cases[] = {
        {11, 16.0, 12, 0, 11, 0}, {11, 1000.0, 6, 0, 5, 0},  {11, 32000.0, 1, 0, 0, 0},
        {12, 25.0, 33, 1, 10, 0}, {12, 1000.0, 18, 1, 5, 0}, {39, 1000.0, 48, 2, 3, 0},
    };
    // Bottom counts octaves down from the top one, which is 0. Octave bands from 1000 Hz reach
    // 32000 Hz after five doublings, so bottom is 5. The 33 third-octave bands from 25 Hz fill 11
    // octaves, numbered 0 to 10, and 48 bands at twelve per octave fill 4, so bottom is 3.
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(5, c.dataType, c.points), 0);
        SetF64(sdfRec.dataHdr, 114, c.lowest);
        SetF32(sdfRec.measHdr, 34, 2.5f);
        Convert();
        EXPECT_EQ(cat::OctaveResolution().value(), c.resolution) << c.lowest;
        EXPECT_EQ(cat::OctaveSpan().bottom(), c.bottom) << c.lowest;
        EXPECT_EQ(cat::OctaveSpan().top(), c.top) << c.lowest;
        EXPECT_EQ(cat::OctIntegrationTime().value(), 2.5f);
        EXPECT_EQ(cat::BaseFreq().value(), 0);
    }
    // A lowest band of 0 Hz or below cannot make the octave arithmetic undefined.
    for (double bad : {0.0, -5.0, 1e300}) {
        SetUp();
        ASSERT_EQ(Select(5, 12, 33), 0);
        SetF64(sdfRec.dataHdr, 114, bad);
        // No span is expected for these inputs; the check is that the converter comes back with
        // its usual return code.
        Convert();
    }
}

TEST_F(SdfConvTest, OctaveAveragingType) {
    struct Case {
        int16_t code, type;
    } cases[] = {{1, 0}, {2, 1}, {6, 2}, {10, 3}, {5, 1}};
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(5, 11, 12), 0);
        // The blank record would give a lowest band of 0 Hz, so a valid band is set to keep this
        // test about averaging alone.
        SetF64(sdfRec.dataHdr, 114, 16.0);
        Set16(sdfRec.measHdr, 28, c.code);
        Convert();
        EXPECT_EQ(cat::OctAveragingType().value(), c.type) << c.code;
    }
}

TEST_F(SdfConvTest, SweptSineFromStartAndSpan) {
    struct Case {
        int16_t xResolution;
        int16_t type;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}};
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(2, 4, 401), 0);
        SetF64(sdfRec.dataHdr, 114, 10.0);
        SetF64(sdfRec.measHdr, 110, 99990.0);
        Set16(sdfRec.dataHdr, 42, c.xResolution);
        // The stop frequency is start plus span, 10 + 99990 = 100000 Hz, with the start taken from
        // the data header and the span from the measurement header. Of the resolution codes tried,
        // 1 gives sweep type 1 while 0 and 2 give type 0.
        Convert();
        EXPECT_EQ(cat::Measurement().value(), 33);
        EXPECT_EQ(cat::SweepStart().value(), 10.0f);
        EXPECT_EQ(cat::SweepStop().value(), 100000.0f);
        EXPECT_EQ(cat::NumPoints().value(), 401);
        EXPECT_EQ(cat::SweepType().value(), c.type) << c.xResolution;
        EXPECT_EQ(cat::BaseFreq().value(), 1);
    }
}

TEST_F(SdfConvTest, TracesThatCannotBeHeldAreRefused) {
    struct Case {
        int16_t measType, dataType;
        int32_t points;
        const char* message;
    } cases[] = {
        {2, 1, 0, "\nSDF vector holds no points: Process aborted"},
        {2, 1, -40, "\nSDF vector holds no points: Process aborted"},
        {0, 2, 8193, "\nSDF vector of 8193 points is too long to convert: Process aborted"},
        {2, 1, 3000, "\nDisplay of 3000 points is too long to write: Process aborted"},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Select(c.measType, c.dataType, c.points), 0);
        SetF64(sdfRec.dataHdr, 114, 10.0);
        // The whole output must equal the message, so a refused vector may not also print the
        // wide-spectrum warning. 3000 points pass the vector limit and are stopped later by the
        // display limit.
        EXPECT_EQ(Convert(), c.message) << c.points;
        // A refusal must not leave the shared buffer marked as taken, or the next conversion would
        // find it busy.
        EXPECT_FALSE(bbInUse);
    }
}

TEST_F(SdfConvTest, PlatformVersionSwitch) {
    struct Case {
        std::vector<const char*> tokens;
        const char* text;
        int16_t paoVer, srcOffsetVersion;
    } cases[] = {
        {{}, "111", 4, 3},
        {{"/V107"}, "107", 2, 2},
        {{"-v106"}, "106", 2, 2},
        {{"/V105"}, "105", 2, 3},
        {{"/V108"}, "108", 3, 3},
        {{"/V110"}, "110", 3, 3},
        {{"/V111"}, "111", 4, 3},
        {{"/V100"}, "111", 4, 3},
        {{"/V50"}, "111", 4, 3},
        {{"/V1234"}, "123", 4, 3},
        {{"/V107", "/V111"}, "111", 2, 2},
        {{"/V109", "/V111"}, "111", 3, 3},
        {{"/V105", "/V109"}, "109", 2, 3},
    };
    // The text follows the last accepted switch, but catalogue versions only step down: after
    // /V107, a later /V111 sets the text to 111 while the versions stay at 2. /V50 and /V100 leave
    // 111 in place, and /V1234 keeps its first three digits.
    for (const Case& c : cases) {
        SetUp();
        for (const char* t : c.tokens) EXPECT_EQ(DoSwitch(t), 0) << t;
        std::string what = c.tokens.empty() ? "none" : c.tokens.back();
        EXPECT_STREQ(platformVersion, c.text) << what;
        EXPECT_EQ(cat::PaoVer().value(dLive), c.paoVer) << what;
        EXPECT_EQ(cat::PaoVer().v.stored, c.paoVer) << what;
        // This entry has a version of its own: 106 and 107 bring it to 2, while 105 leaves it at 3
        // although the catalogue goes to 2.
        PaoEntry* e = FindEntry(&cat::SrcOffset());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->version(), c.srcOffsetVersion) << what;
    }
}

// ---- Damaged real files ------------------------------------------------------------------

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file, so callers
    // that must tell them apart need another check.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

uint32_t Le32(const std::string& b, size_t at) {
    // Each char is made unsigned before widening, because a signed 0xFF would otherwise spread
    // ones into the upper bytes. The caller must make sure that four bytes exist at this position.
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Empty (the trace was refused after the file was created), or one whole display file:
// its settings block and one vector of as many points as its header says.
bool EmptyOrWholeDisplay(const std::string& b) {
    if (b.empty()) return true;
    // The tag fills bytes 23 to 38 and the settings length bytes 39 to 42, so 43 bytes must exist
    // before either is read.
    if (b.size() < 43 || b.compare(23, 16, "Settings Header:") != 0) return false;
    size_t len = Le32(b, 39), vec = 43 + len + 3;
    // The length comes from the file, so the end of the vector header is checked before anything
    // in it is read.
    if (vec + 158 > b.size() || b.compare(vec, 14, "Vector Header:") != 0) return false;
    // Eight bytes follow for each point, then one closing byte. With 401 points that is 158 + 3208
    // + 1 = 3367 bytes from the vector header on. Equality rejects surplus bytes as well as
    // missing ones.
    return b.size() == vec + 158 + 8 * size_t(Le32(b, vec + 14)) + 1;
}

// Console output goes nowhere while the many conversions run.
class QuietStdout {
public:
    QuietStdout() {
        // Text buffered earlier must reach the real output before descriptor 1 is redirected. The
        // destructor flushes for the opposite reason: quiet text must go to the null device before
        // the descriptor is restored.
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    // A duplicate of the original descriptor 1, owned by this object and closed once it has been
    // put back.
    int saved;
};

// Every cut and every flipped byte of the real files either converts or is refused: no
// crash, no failed internal check, no handle or buffer left taken, and no output but a
// whole display file (or an empty one) for a file that was taken.
TEST_F(SdfConvTest, DamagedRealFilesConvertOrAreRefused) {
#ifdef DX_SHARED_DATA
    const std::string shared = std::string(DX_SHARED_DATA) + "/sdf/";
#else
    // Nothing can be read from this path, so the check below takes the route for absent files.
    const std::string shared = "/nonexistent/";
#endif
    NEED_OR_SKIP(!ReadAll(shared + "HP35670A.DAT").empty(), "the shared SDF files");
    e2e::TempDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    const std::string dir = tmp.path(), in = dir + "/IN.DAT", out = dir + "/OUT.46D";
    int converted = 0, refused = 0;
    // A failed ASSERT inside this lambda leaves just the lambda, so the loops carry on with the
    // next damaged file.
    auto check = [&](const std::string& bytes, const std::string& what) {
        // The stream is a temporary that closes at the end of this statement, so all bytes are on
        // disk before the conversion opens the file.
        std::ofstream(in, std::ios::binary | std::ios::trunc) << bytes;
        // Removing the previous result ensures that whatever is found afterwards was written by
        // this conversion.
        std::remove(out.c_str());
        int16_t rc = ConvertFile(in.c_str(), out.c_str());
        ASSERT_FALSE(bbInUse) << what;
        ASSERT_EQ(outSoc, nullptr) << what;
        int16_t h = SdfAttach(in.c_str());  // the lowest slot is free again
        if (h != 0) {
            ASSERT_EQ(h, 1) << what;
            // The probe's own handle must be given back, or the next round would no longer get
            // slot 1.
            SdfDetach(h);
        }
        std::string written = ReadAll(out);
        if (rc == 0) {
            ++converted;
            ASSERT_TRUE(EmptyOrWholeDisplay(written)) << what;
        } else {
            ++refused;
            ASSERT_EQ(rc, 1) << what;
            // Opening the file, instead of reading it, tells an absent output from an empty one: a
            // refusal must leave no file at all.
            ASSERT_FALSE(std::ifstream(out).good()) << what;
        }
    };
    for (const char* name : {"HP35670A.DAT", "FRTONMAX.DAT", "FRTONMID.DAT", "FRTONMIN.DAT"}) {
        const std::string good = ReadAll(shared + name);
        ASSERT_FALSE(good.empty()) << name;
        QuietStdout quiet;
        for (size_t cut = 0; cut < good.size(); ++cut)
            check(good.substr(0, cut), std::string(name) + " cut at " + std::to_string(cut));
        std::string bytes = good;
        for (size_t at = 0; at < good.size(); ++at) {
            // Inverting all eight bits changes the byte whatever its value. It is restored after
            // the check, so each round has exactly one damaged byte.
            bytes[at] = char(bytes[at] ^ 0xFF);
            check(bytes, std::string(name) + " flipped at " + std::to_string(at));
            bytes[at] = good[at];
        }
    }
    // Both outcomes must occur, since a converter that refused or accepted everything could
    // otherwise pass unnoticed.
    EXPECT_GT(converted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
