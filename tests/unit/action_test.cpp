// The parameter objects, the catalogue and the list blocks: texts and binary forms of the
// kinds, the order and layout of the lists, the round trips of every list block, the
// version rule with its version-2 look-ahead, the checksum self-test and paolst.txt.
#include "params/action.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/bytes.h"
#include "io/outp.h"
#include "e2e/harness.h"

namespace {

// Gives each test a catalogue that is built and sorted, with its settings at their built-in
// values. The lists and the setting objects are shared by the whole test program, so the fixture
// also puts back on the way out what it found on the way in: a standing catalogue if there was
// one, none otherwise.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before BuildLists, which would make the answer true in every case.
        wasBuilt = ListsBuilt();
        BuildLists();
        SortLists(paoGrowth);
    }
    void TearDown() override {
        // Dropping the lists first discards whatever the test changed or registered. Tests can
        // therefore alter shared settings and leave them altered.
        DestroyLists();
        if (wasBuilt) {
            BuildLists();
            SortLists(paoGrowth);
        }
    }
    // A fresh catalogue, as the next program run would have it.
    static void Rebuild() {
        // Runs while a catalogue may still stand, and the tests count on it to bring the values
        // back to their defaults. The sorting belongs to it: the tests find many settings by
        // position, and positions hold only after SortLists. Pointers taken from MainPAOlist
        // earlier should be fetched again after a rebuild.
        BuildLists();
        SortLists(paoGrowth);
    }
    bool wasBuilt = false;
};

// Takes the bytes from the start of the buffer up to its length, wherever the cursor stands, so a
// block can be compared or read again after the socket is gone.
std::vector<uint8_t> Bytes(const MemSocket& m) {
    return std::vector<uint8_t>(m.base, m.base + m.len);
}

// Writes one list block through TransferList and returns its bytes. chMode 0 is a pass for channel
// 1, 1 a pass for channel 2, and 2 both passes one after the other; filter 1 keeps only the
// settings of the current measurement group. The check on the result is not fatal, so a failed
// transfer still returns what was written until then.
std::vector<uint8_t> WriteBlock(int16_t list, int16_t chMode, int16_t side, int16_t filter) {
    MemSocket m(4000);
    EXPECT_EQ(0, TransferList(list, &m, 1, chMode, side, filter));
    return Bytes(m);
}

// A memory block holding bytes, positioned for reading.
struct ReadBlock {
    // Fills the socket by writing to it, then puts the cursor back to the start. An empty vector
    // is not written at all, since its data pointer may be null. The length is passed as 16 bits
    // and the buffer holds 4000 bytes, so test blocks have to stay below that.
    explicit ReadBlock(const std::vector<uint8_t>& b) : m(4000) {
        if (!b.empty()) m.write(b.data(), uint16_t(b.size()));
        m.rewindRead();
    }
    // Number of bytes consumed so far. The tests compare it with the block's length to show that a
    // reader stopped exactly at the end and left the next block aligned.
    int32_t pos() const { return int32_t(m.cur - m.base); }
    MemSocket m;
};

// Death tests match standard error; the failure reporter writes to standard output.
void StdoutToStderr() {
    // The flush comes first so that text already buffered goes to the old standard output and does
    // not end up in the text being matched. The callers run this inside EXPECT_EXIT, where the
    // redirection affects only the child process.
    std::fflush(stdout);
    dup2(fileno(stderr), fileno(stdout));
}

// ---- Catalogue ---------------------------------------------------------------------

TEST_F(ActionTest, ListsHoldTheCatalogueWithItsLayoutChecksum) {
    // Indexed by list number, from the debug list at 0 to the Null List at 13. The first thirteen
    // add up to 223, the number of entries the listing test expects, and the 98 of the Null List
    // make 321.
    const int16_t counts[kListCount] = {1, 54, 37, 28, 3, 20, 7, 32, 20, 5, 6, 3, 7, 98};
    int total = 0;
    for (int l = 0; l < kListCount; ++l) {
        EXPECT_EQ(counts[l], listCnt[l]) << listTitle[l];
        total += listCnt[l];
    }
    EXPECT_EQ(321, total);
    // The counts alone would miss a changed attribute or a swapped entry; the checksum over the
    // layout is compared with the fixed constant for that.
    EXPECT_EQ(kFullLstSum, ComputeFullLstSum());
}

// List blocks hold no names or keys for their entries, just values in list order. A setting that
// moves to another position would therefore shift the meaning of every value after it in existing
// files, so the positions are fixed here one by one.
TEST_F(ActionTest, SortedListsPutTheNamedSettingsWhereTheFilesHaveThem) {
    struct Case {
        int16_t list, pos;
        Pao* pao;
    } cases[] = {
        {measLst, 0, &cat::MeasureGroup()},      {measLst, 1, &cat::Measurement()},
        {measLst, 2, &cat::EngUnits(0)},         {measLst, 10, &cat::BaseFreq()},
        {measLst, 11, &cat::StartFreq()},        {measLst, 12, &cat::Span()},
        {measLst, 13, &cat::FftLines()},         {measLst, 14, &cat::Window()},
        {measLst, 15, &cat::WindowTwin()},       {measLst, 21, &cat::FftAveragingType()},
        {measLst, 23, &cat::NumAvgs()},          {measLst, 32, &cat::OctaveResolution()},
        {measLst, 35, &cat::OctaveSpan()},       {measLst, 36, &cat::OctIntegrationTime()},
        {measLst, 37, &cat::OctAveragingType()}, {measLst, 38, &cat::NumPoints()},
        {measLst, 42, &cat::SweepStart()},       {measLst, 43, &cat::SweepStop()},
        {measLst, 50, &cat::SweepType()},        {viewLst, 0, &cat::ViewType()},
        {viewLst, 1, &cat::ViewUnits()},         {srcLst, 6, &cat::SrcOffset()},
        {fileLst, 0, &cat::ModalValid()},        {fileLst, 1, &cat::RefName()},
        {fileLst, 2, &cat::RefNumber()},         {fileLst, 3, &cat::RefDirection()},
        {fileLst, 4, &cat::RespName()},          {fileLst, 5, &cat::RespNumber()},
        {fileLst, 6, &cat::RespDirection()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pao, MainPAOlist[c.list][c.pos].pao) << c.list << ":" << c.pos;

    // List 1 ends with the two unlabelled strings of priorities 5 and 4.
    const PaoEntry& last = MainPAOlist[measLst][53];
    // Entries stand in descending priority, so the one with priority 5 is at position 52 and the
    // one with priority 4 comes last, at 53.
    const PaoEntry& before = MainPAOlist[measLst][52];
    EXPECT_EQ(PaoKind::String, before.pao->kind());
    EXPECT_EQ(PaoKind::String, last.pao->kind());
    EXPECT_EQ(5, before.priority());
    EXPECT_EQ(4, last.priority());

    int16_t n = 0;
    // Labels run parallel to the list positions: label 0 belongs to the Measure Group at position
    // 0, and the empty label 15 to the window twin at position 15.
    const char* const* labels = ListLabels(measLst, &n);
    ASSERT_EQ(54, n);
    EXPECT_STREQ("Measure Group: ", labels[0]);
    EXPECT_STREQ("", labels[15]);  // written to files, never printed
    EXPECT_STREQ("d/dx window (%): ", labels[51]);
}

// Walks lists 1 to 12, leaving out the debug list and the Null List itself. For a two-channel
// entry element(1) must be a different object of the same kind, registered in the Null List; for
// any other entry it must return the object itself, which is how callers such as PerturbList tell
// the two apart.
TEST_F(ActionTest, PairsHaveTheirSecondElementInTheNullList) {
    int pairs = 0;
    for (int l = 1; l <= 12; ++l) {
        for (int i = 0; i < listCnt[l]; ++i) {
            const PaoEntry& e = MainPAOlist[l][i];
            Pao* second = e.pao->element(1);
            if (twoChLst[l] && e.twoChannel()) {
                ++pairs;
                ASSERT_NE(e.pao, second) << l << ":" << i;
                EXPECT_EQ(0, e.pao->chan);
                EXPECT_EQ(1, second->chan);
                EXPECT_EQ(e.pao->kind(), second->kind());
                PaoEntry* nl = FindEntry(second);
                ASSERT_NE(nullptr, nl);
                EXPECT_EQ(nlLst, nl->list());
            } else {
                EXPECT_EQ(e.pao, second) << l << ":" << i;
            }
        }
    }
    EXPECT_EQ(90, pairs);                       // with the eight objects of the Null List alone: 98
    EXPECT_EQ(1, cat::Measurement(1).value());  // the one pair whose channels differ
}

// Two settings of equal priority would have no defined order in a block, so sorting has to stop
// the program with exit code 1. The test registers the fourth trigger entry a second time with its
// own attribute and flags, which gives the same priority twice.
TEST_F(ActionTest, EqualPrioritiesEndTheProgram) {
    EXPECT_EXIT(
        {
            StdoutToStderr();
            PaoEntry twin = MainPAOlist[trigLst][3];
            RegisterPao(twin.pao, twin.attr, twin.flags, paoGrowth);
            SortLists(paoGrowth);
        },
        ::testing::ExitedWithCode(1),
        "MainPAOlist\\[listID\\]\\[ix\\]\\.priority != MainPAOlist\\[listID\\]\\[j\\]\\.priority "
        "FAILED");
    // The list number comes from the flags word. 14 is one past the Null List, the highest number
    // allowed, so registering must fail at once and not write beyond the list table.
    EXPECT_EXIT(
        {
            StdoutToStderr();
            RegisterPao(&cat::PaoVer(), 0, 14, paoGrowth);
        },
        ::testing::ExitedWithCode(1), "\\(listID >= dbgLst\\) && \\(listID <= nlLst\\) FAILED");
}

// Starts from empty lists so that the capture list holds only the 45 objects made here. Each
// constructor registers its object, and no sort follows, so the order checked is the order of
// registration, kept while the list grows.
TEST_F(ActionTest, ListsGrowInStepsAndKeepTheirOrder) {
    DestroyLists();
    std::vector<std::unique_ptr<PaoInt>> objs;
    for (int i = 0; i < 45; ++i)
        objs.emplace_back(
            new PaoInt(int16_t(i), "%d", 100, 0, 1, captLst, uint16_t((100 - i) << 2), 0));
    // The priority sits above the two lowest bits of the attribute, hence the shift by two: object
    // 0 gets 100 << 2 = 400 and reads back as 100, object 44 gets 56 << 2 = 224 and reads back as
    // 56.
    ASSERT_EQ(45, listCnt[captLst]);
    for (int i = 0; i < 45; ++i) {
        EXPECT_EQ(objs[i].get(), MainPAOlist[captLst][i].pao);
        EXPECT_EQ(100 - i, MainPAOlist[captLst][i].priority());
    }
    // The vector owns the objects and the list entries only point to them, so the lists are
    // dropped as well before the catalogue is built again.
    objs.clear();
    DestroyLists();
    Rebuild();
}

// ---- Texts -------------------------------------------------------------------------

struct TextCase {
    // One row of the text test. The object is given as a function and not as a pointer because the
    // row's preparation has to run after the rebuild that precedes it, and objects taken from
    // MainPAOlist must be looked up then.
    const char* name;
    std::function<Pao*()> setup;  // returns the object whose text is shown
    int16_t width, side;
    const char* expected;
};

TEST_F(ActionTest, TextsOfTheKinds) {
    // Rows with an empty expected text hold an index outside its table, or a recalled side that
    // was never read. Such values can come from a damaged file, and the text must then be empty
    // and not the result of a read past the table.
    const TextCase cases[] = {
        {"choice live", [] { return &cat::AveragingMode(); }, 150, dLive, "RMS"},
        {"choice recalled, never read", [] { return &cat::AveragingMode(); }, 150, dRecalled,
         "Vector"},
        {"choice index outside its options",
         [] {
             cat::AveragingMode().set(3);
             return &cat::AveragingMode();
         },
         150, dLive, ""},
        {"measurement index outside its options",
         [] {
             cat::Measurement().set(-1);
             return &cat::Measurement();
         },
         150, dLive, ""},
        {"span 19, 102.4 kHz", [] { return &cat::Span(); }, 150, dLive, "102.4 kHz"},
        {"span 18",
         [] {
             // Each step down halves the span: index 19 is 102.4 kHz, 18 is 51.2 kHz, and 0 is
             // 102400 / 2^19 = 0.1953 Hz, shown as 195.3 mHz in the next row.
             cat::Span().set(18);
             return &cat::Span();
         },
         150, dLive, "51.2 kHz"},
        {"span 0",
         [] {
             cat::Span().set(0);
             return &cat::Span();
         },
         150, dLive, "195.3 mHz"},
        {"span 19, 100 kHz",
         [] {
             // Base frequency 0 puts the top span at 100 kHz in place of 102.4 kHz, so the text of
             // a span depends on a second setting.
             cat::BaseFreq().set(0);
             return &cat::Span();
         },
         150, dLive, "100 kHz"},
        {"span index from a damaged file",
         [] {
             cat::Span().set(25);
             return &cat::Span();
         },
         150, dLive, ""},
        {"rate 19", [] { return MainPAOlist[srcLst][16].pao; }, 150, dLive, "262.1 kHz"},
        {"octave span, third", [] { return &cat::OctaveSpan(); }, 150, dLive, "12.5 Hz --> 20 kHz"},
        {"octave span, full",
         [] {
             // The octave span stays at 1 to 11 and only the resolution changes. With full octaves
             // the text names the bands 16 Hz and 16 kHz; with thirds, in the row before, it names
             // the lowest and highest third of the same octaves, 12.5 Hz and 20 kHz.
             cat::OctaveResolution().set(0);
             return &cat::OctaveSpan();
         },
         150, dLive, "16 Hz --> 16 kHz"},
        {"octave span, twelfth",
         [] {
             cat::OctaveResolution().set(2);
             return &cat::OctaveSpan();
         },
         150, dLive, "12.765 Hz --> 24.6755 kHz"},
        {"octave span outside the band table",
         [] {
             cat::OctaveSpan().setOctaves(1, 40);
             return &cat::OctaveSpan();
         },
         150, dLive, ""},
        {"sine freq of no channel takes channel 1's base",
         [] {
             cat::BaseFreq(0).set(0);
             return MainPAOlist[srcLst][3].pao;
         },
         150, dLive, "10 kHz"},
        {"sine freq 2", [] { return MainPAOlist[srcLst][4].pao; }, 150, dLive, "51.2 kHz"},
        {"frequency set, centre, wide",
         [] {
             // A count is 1/4096 Hz. 0x0C800000 is 209715200, or 51200 Hz, and one count more is
             // 51200.000244 Hz. Width 150 leaves room to show that last count as 51.20000024 kHz;
             // at width 140, in the next row, the text is shortened to 51.2 kHz.
             PaoFreqSet& f = cat::StartFreq();
             f.shown = 1;
             f.centre.live.count = 0x0C800001;
             return &f;
         },
         150, dLive, "51.20000024 kHz"},
        {"frequency set, centre, narrow",
         [] {
             PaoFreqSet& f = cat::StartFreq();
             f.shown = 1;
             f.centre.live.count = 0x0C800001;
             return &f;
         },
         140, dLive, "51.2 kHz"},
        {"frequency set, end",
         [] {
             cat::StartFreq().shown = 2;
             return &cat::StartFreq();
         },
         150, dLive, "102.4 kHz"},
        {"amplitude in mV", [] { return MainPAOlist[srcLst][5].pao; }, 150, dLive, "500.0 mV"},
        {"amplitude in V",
         [] {
             // The value is 5000 in steps of 0.1 mV, and the unit only changes how it is shown:
             // 500.0 mV for the unit it is built with, 0.5000 V for unit 1, and 20 log10(0.5) =
             // -6.02 dBV for unit 2.
             auto* a = static_cast<PaoAmplitude*>(MainPAOlist[srcLst][5].pao);
             a->unit = 1;
             return a;
         },
         150, dLive, "0.5000 V"},
        {"amplitude in dBV",
         [] {
             auto* a = static_cast<PaoAmplitude*>(MainPAOlist[srcLst][5].pao);
             a->unit = 2;
             return a;
         },
         150, dLive, "-6.02 dBV"},
        {"amplitude in percent", [] { return MainPAOlist[srcLst][14].pao; }, 150, dLive,
         "100.00 %"},
        {"EU/V", [] { return &cat::EuPerVolt(0); }, 150, dLive, " 1 EU/V"},
        {"V/EU",
         [] {
             // The object keeps EU per volt whatever the mode. Mode 1 shows the reciprocal, so 2
             // becomes 0.5 V/EU, and mode 2 in the next row shows decibels, so 10 becomes 20
             // log10(10) = 20.
             cat::EuPerVolt(0).set(2);
             cat::EuPerVolt(0).euMode = 1;
             return &cat::EuPerVolt(0);
         },
         150, dLive, " 0.5 V/EU"},
        {"dB(EU/V)",
         [] {
             cat::EuPerVolt(1).set(10);
             cat::EuPerVolt(1).euMode = 2;
             return &cat::EuPerVolt(1);
         },
         150, dLive, " 20 dB(EU/V)"},
        {"complex real", [] { return MainPAOlist[mathLst][0].pao; }, 150, dLive, "         1"},
        {"complex magnitude",
         [] {
             // With the parts 3 and 4 each way of showing gives a different number, so a mixed-up
             // showAs is noticed: 1 gives the imaginary part 4, 2 the magnitude 5, and 3 the phase
             // atan(4 / 3) = 53.13 degrees.
             auto* c = static_cast<PaoComplex*>(MainPAOlist[mathLst][0].pao);
             c->live[0] = 3, c->live[1] = 4, c->showAs = 2;
             return c;
         },
         150, dLive, "         5"},
        {"complex imaginary",
         [] {
             auto* c = static_cast<PaoComplex*>(MainPAOlist[mathLst][0].pao);
             c->live[0] = 3, c->live[1] = 4, c->showAs = 1;
             return c;
         },
         150, dLive, "         4"},
        {"complex phase",
         [] {
             auto* c = static_cast<PaoComplex*>(MainPAOlist[mathLst][0].pao);
             c->live[0] = 3, c->live[1] = 4, c->showAs = 3;
             return c;
         },
         150, dLive, "     53.13"},
        {"complex phase on the imaginary axis",
         [] {
             // With a real part of zero the quotient of the parts does not exist, so the quadrant
             // has to come from the sign of the imaginary part: -2 gives -90. When both parts are
             // zero, as in the next row, the phase is 0.
             auto* c = static_cast<PaoComplex*>(MainPAOlist[mathLst][0].pao);
             c->live[0] = 0, c->live[1] = -2, c->showAs = 3;
             return c;
         },
         150, dLive, "       -90"},
        {"complex phase of zero",
         [] {
             auto* c = static_cast<PaoComplex*>(MainPAOlist[mathLst][0].pao);
             c->live[0] = 0, c->live[1] = 0, c->showAs = 3;
             return c;
         },
         150, dLive, "         0"},
        {"complex magnitude beyond a float",
         [] {
             // The constant is held in double precision, and 1e300 does not fit a float. The text
             // shows the largest float instead of an infinity.
             auto* c = static_cast<PaoComplex*>(MainPAOlist[mathLst][0].pao);
             c->live[0] = 1e300, c->showAs = 2;
             return c;
         },
         150, dLive, " 3.403e+38"},
        {"float pair: the infinity glyph", [] { return MainPAOlist[viewLst][26].pao; }, 150, dLive,
         "-\x0E"},
        {"float with an integer format truncates",
         [] {
             auto* f = static_cast<PaoFloat*>(MainPAOlist[srcLst][9].pao);
             f->set(99.9f);
             return f;
         },
         150, dLive, " 99 %"},
        {"float with a huge value and an integer format",
         [] {
             // 1e30 is far beyond a 32-bit integer, and converting it directly would be undefined
             // in C++. The text has to stop at 2147483647.
             auto* f = static_cast<PaoFloat*>(MainPAOlist[srcLst][9].pao);
             f->set(1e30f);
             return f;
         },
         150, dLive, "2147483647 %"},
        {"float units, time", [] { return &cat::OctIntegrationTime(); }, 150, dLive, "100 ms"},
        {"float units, frequency", [] { return &cat::SweepStop(); }, 150, dLive, "20 kHz"},
        {"float units at the largest float: the infinity glyph",
         [] {
             // The largest float stands for infinity in the texts: it is shown as a sign and the
             // character 0x0E, without a number or unit.
             cat::SweepStop().set(3.4028234663852886e38f);
             return &cat::SweepStop();
         },
         150, dLive, "+\x0E"},
        {"time in 1/256 s", [] { return MainPAOlist[measLst][44].pao; }, 150, dLive, "7.8125 ms"},
        {"int with its format", [] { return &cat::NumAvgs(); }, 150, dLive, "   2"},
        {"int with the degree sign", [] { return MainPAOlist[viewLst][4].pao; }, 150, dLive,
         "-30\xF8"},
        {"harmonic 0", [] { return MainPAOlist[viewLst][18].pao; }, 150, dLive, "Fundamental"},
        {"harmonic 3",
         [] {
             auto* h = static_cast<PaoInt*>(MainPAOlist[viewLst][18].pao);
             h->set(3);
             return h;
         },
         150, dLive, "#3"},
        {"long", [] { return MainPAOlist[trigLst][5].pao; }, 150, dLive, "0 bins"},
        {"long recalled, never read", [] { return MainPAOlist[trigLst][5].pao; }, 150, dRecalled,
         ""},
        {"string", [] { return &cat::UserLabel(0); }, 150, dLive, "EU"},
    };
    // Rebuilding before each row keeps the changes of one row out of the next; several rows share
    // one object, such as the span or the first complex constant.
    for (const TextCase& c : cases) {
        Rebuild();
        Pao* p = c.setup();
        EXPECT_STREQ(c.expected, p->text(c.width, c.side)) << c.name;
    }
}

// shown picks which of the three frequencies the text is made from: 0 the start, 1 the centre, 2
// the end. As built the set runs from 0 Hz to 102.4 kHz, so its centre reads 51.2 kHz.
TEST_F(ActionTest, FrequencySetShowsItsStartUntilShownChanges) {
    PaoFreqSet& f = cat::StartFreq();
    std::string start = f.text(150, dLive);
    EXPECT_EQ(0.0, std::fabs(f.start.live.hz));
    EXPECT_NE(std::string::npos, start.find("0 Hz")) << start;
    f.shown = 1;
    EXPECT_STREQ("51.2 kHz", f.text(150, dLive));
}

// ---- Binary forms ------------------------------------------------------------------

TEST_F(ActionTest, BinaryFormsOfTheKinds) {
    // Numbers are little-endian. A string takes its capacity plus one byte, filled with zeros; a
    // ranged choice writes its index and then its row; a measurement adds its ten descriptor bytes
    // after those two words; an octave span is its first and last octave.
    struct Case {
        const char* name;
        Pao* pao;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"string of capacity 6", &cat::UserLabel(0), {'E', 'U', 0, 0, 0, 0, 0}},
        {"choice", &cat::FftLines(), {2, 0}},
        {"ranged choice", &cat::Window(), {3, 0, 0, 0}},
        {"measurement with its descriptor",
         &cat::Measurement(1),
         {1, 0, 0, 0, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x08}},
        {"octave span", &cat::OctaveSpan(), {1, 0, 11, 0}},
        {"amplitude", MainPAOlist[srcLst][5].pao, {0x88, 0x13}},
        {"long", MainPAOlist[measLst][41].pao, {10, 0, 0, 0}},
    };
    for (Case& c : cases) {
        MemSocket m(400);
        EXPECT_EQ(0, c.pao->serialize(&m, 1, dLive)) << c.name;
        EXPECT_EQ(c.bytes, Bytes(m)) << c.name;
        // size() has to agree with what serialize writes, because offsets within a block are
        // worked out by adding up sizes, as the channel and version-2 tests do.
        EXPECT_EQ(int32_t(c.bytes.size()), c.pao->size()) << c.name;
    }

    // A span carries linewidth x 128 x 2^lines and the linewidth: 256 Hz at 400 lines.
    MemSocket m(400);
    // 18 bytes: a 2-byte index and two doubles. The span of 102400 Hz over 400 lines gives a
    // linewidth of 256 Hz, and with lines index 2 the first double is 256 x 128 x 4 = 131072.
    cat::Span().serialize(&m, 1, dLive);
    ASSERT_EQ(18, m.len);
    EXPECT_EQ(19, GetLE16(m.base));
    EXPECT_EQ(131072.0, GetLEDouble(m.base + 2));
    EXPECT_EQ(256.0, GetLEDouble(m.base + 10));

    // A view type carries its areas: 2 + 18 + 88 bytes, the areas' floats as built.
    m.reset();
    cat::ViewType().serialize(&m, 1, dLive);
    ASSERT_EQ(108, m.len);
    EXPECT_EQ(4, m.base[2]);
    // Offset 20 is the first float of the 88-byte area, after the index and the 18-byte area; 104
    // is the last one, four bytes before the end. Together they show that both ends of the area
    // are in place.
    EXPECT_EQ(-100.0f, GetLEFloat(m.base + 20));
    EXPECT_EQ(10.0f, GetLEFloat(m.base + 104));
}

// The bytes are index 9 and row 1. Beyond the value itself, the read must update the last used
// index of row 1 and leave row 0 at 3.
TEST_F(ActionTest, RangedChoiceReadSetsTheLastUsedIndexOfItsRow) {
    PaoRangedChoice& w = cat::Window();
    ReadBlock r({9, 0, 1, 0});
    w.serialize(&r.m, 0, dLive);
    EXPECT_EQ(9, w.v.stored);
    EXPECT_EQ(1, w.r.stored);
    EXPECT_EQ(9, w.ranges.rows[1].lastUsed);
    EXPECT_EQ(3, w.ranges.rows[0].lastUsed);

    // A row outside the table is taken as it is and leaves the table alone.
    std::vector<RangeRow> before(w.ranges.rows, w.ranges.rows + w.ranges.count);
    ReadBlock bad({5, 0, 7, 0});
    w.serialize(&bad.m, 0, dLive);
    EXPECT_EQ(7, w.row());
    for (int i = 0; i < w.ranges.count; ++i)
        EXPECT_EQ(before[i].lastUsed, w.ranges.rows[i].lastUsed);
}

// A measurement takes 14 bytes in a block: index, row and ten descriptor bytes. The reader must
// consume all of them for every index, valid or not, or everything behind it in the block would be
// read from the wrong place.
TEST_F(ActionTest, MeasurementReadsKeepTheBlockAlignedAndTheTableWhole) {
    PaoMeasurement& meas = cat::Measurement(0);
    std::vector<uint8_t> descr = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

    // Live: the descriptor of the index read is replaced.
    std::vector<uint8_t> b = {7, 0, 0, 0};
    b.insert(b.end(), descr.begin(), descr.end());
    ReadBlock live(b);
    meas.serialize(&live.m, 0, dLive);
    EXPECT_EQ(14, live.pos());
    EXPECT_EQ(0, std::memcmp(measDescr[7], descr.data(), 10));
    EXPECT_EQ(descr[kDescrXType], meas.descriptor()[kDescrXType]);

    // Recalled: the channel's scratch descriptor gets the bytes.
    b[0] = 2;
    ReadBlock recalled(b);
    meas.serialize(&recalled.m, 0, dRecalled);
    EXPECT_EQ(2, meas.value(dRecalled));
    // Entry 39 is the scratch descriptor this channel uses for its recalled side. A recalled file
    // may describe measurement 2 differently, and that must not change the live entry 2.
    EXPECT_EQ(0, std::memcmp(measDescr[39], descr.data(), 10));
    EXPECT_EQ(0xFF, measDescr[2][kDescrXType]);  // the live table keeps "Time 1"

    // An index outside the table: ten bytes consumed, no descriptor touched, and
    // writing it back gives ten zero bytes in their place.
    std::vector<uint8_t> table(&measDescr[0][0], &measDescr[0][0] + sizeof measDescr);
    b[0] = 0xF4, b[1] = 0x01;  // 500
    // One byte more than the measurement needs. Without it a reader that takes too much would
    // simply hit the end; with it the position would pass 14.
    b.push_back(0x5A);
    ReadBlock outside(b);
    meas.serialize(&outside.m, 0, dLive);
    EXPECT_EQ(14, outside.pos());
    EXPECT_EQ(500, meas.value());
    EXPECT_EQ(0, std::memcmp(table.data(), measDescr, sizeof measDescr));
    MemSocket w(100);
    meas.serialize(&w, 1, dLive);
    EXPECT_EQ(std::vector<uint8_t>({0xF4, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes(w));
}

// Each part reads one kind and checks which copies change: the live text, the recalled text, or
// the one value an amplitude keeps for both sides.
TEST_F(ActionTest, ReadsFillTheirSide) {
    // A string read live reaches the storage slot up to its NUL.
    ReadBlock s({'a', 'b', 0, 'x', 'y', 'z', 'w'});
    cat::UserLabel(0).serialize(&s.m, 0, dLive);
    EXPECT_STREQ("ab", cat::UserLabel(0).text(150, dLive));
    EXPECT_STREQ("ab", cat::UserLabel(0).storedText);

    // A string without a NUL in its bytes still reads as a text of capacity + 1.
    ReadBlock full({'a', 'b', 'c', 'd', 'e', 'f', 'g'});
    cat::UserLabel(1).serialize(&full.m, 0, dRecalled);
    EXPECT_STREQ("abcdefg", cat::UserLabel(1).text(150, dRecalled));
    EXPECT_STREQ("EU", cat::UserLabel(1).text(150, dLive));

    // An amplitude read keeps the high half of its live value.
    auto* amp = static_cast<PaoAmplitude*>(MainPAOlist[srcLst][8].pao);
    // An amplitude has only two bytes in a block but is wider in memory. Reading 0x0010 over
    // 0x00012345 replaces the low half and gives 0x00010010, and the live value changes even
    // though the read is for the recalled side.
    amp->set(0x00012345);
    ReadBlock a({0x10, 0x00});
    amp->serialize(&a.m, 0, dRecalled);
    EXPECT_EQ(0x00010010, amp->live);
    EXPECT_EQ(0x00010010, amp->stored);

    // Reads print the value into the side's text.
    auto* lng = static_cast<PaoLong*>(MainPAOlist[trigLst][6].pao);
    ReadBlock l({0x40, 0xE2, 0x01, 0x00});  // 123456
    lng->serialize(&l.m, 0, dRecalled);
    EXPECT_STREQ("123456 bins", lng->text(150, dRecalled));
    EXPECT_STREQ("0 bins", lng->text(150, dLive));
}

// One byte is offered where the number of averages needs two, and three where a frequency set
// needs more. The old values must remain whole, with no half-read number, and the failure shows in
// the socket's state.
TEST_F(ActionTest, ShortReadLeavesTheValue) {
    ReadBlock r({0x07});
    cat::NumAvgs().serialize(&r.m, 0, dLive);
    EXPECT_EQ(2, cat::NumAvgs().value());
    EXPECT_EQ(0, r.m.isGood());

    ReadBlock f({1, 2, 3});
    cat::StartFreq().serialize(&f.m, 0, dLive);
    EXPECT_EQ(0x0C800000, cat::StartFreq().centre.stored.count);
    EXPECT_EQ(0x19000000, cat::StartFreq().end.live.count);
}

// ---- Setting from hertz ------------------------------------------------------------

TEST_F(ActionTest, SpanFromHertz) {
    // The nearest span is taken: 60000 Hz goes down to 51200 (index 18), 80000 Hz up to 102400
    // (19), and 1000 Hz to 800 (12) and not 1600 (13). Values outside the range end at index 0 or
    // 19. A rate is 2.56 times the span, so its top is 262144 Hz, or 256000 Hz with base 0.
    struct Case {
        double hz;
        int16_t base;
        bool rate;
        int16_t index;
    } cases[] = {
        {102400, 1, false, 19}, {51200, 1, false, 18},  {60000, 1, false, 18},
        {80000, 1, false, 19},  {1000, 1, false, 12},   {0, 1, false, 0},
        {1e9, 1, false, 19},    {100000, 0, false, 19}, {50000, 0, false, 18},
        {262144, 1, true, 19},  {131072, 1, true, 18},  {256000, 0, true, 19},
    };
    for (const Case& c : cases) {
        Rebuild();
        cat::BaseFreq(0).set(c.base);
        PaoSpan* obj = c.rate ? static_cast<PaoSpan*>(MainPAOlist[srcLst][16].pao) : &cat::Span();
        // Starts from an index that no row expects, so a call that does nothing cannot pass.
        obj->set(5);
        SetSpanFromHz(c.hz, obj);
        EXPECT_EQ(c.index, obj->value()) << c.hz;
        EXPECT_EQ(c.index, obj->v.stored) << c.hz;
    }
}

TEST_F(ActionTest, FrequencyFromHertzDerivesTheOtherTwo) {
    // In counts of 1/4096 Hz: s is the full width of 102.4 kHz, h its half, and at1k is 1000 Hz.
    const int32_t s = 0x19000000, h = 0x0C800000, at1k = 1000 * 4096;
    struct Case {
        int16_t which;
        int32_t start, centre, end;
    } cases[] = {
        {0, at1k, at1k + h, at1k + s},
        {1, at1k - h, at1k, at1k + h},
        {2, at1k - s, at1k - h, at1k},
    };
    for (const Case& c : cases) {
        Rebuild();
        PaoFreqSet& f = cat::StartFreq();
        SetFreqFromHz(1000.0, c.which, &f);
        EXPECT_EQ(c.which, f.shown);
        EXPECT_EQ(c.start, f.start.stored.count) << c.which;
        EXPECT_EQ(c.centre, f.centre.stored.count) << c.which;
        EXPECT_EQ(c.end, f.end.stored.count) << c.which;
        EXPECT_EQ(c.start, f.start.live.count) << c.which;
        EXPECT_EQ(1000.0, f.value(c.which).live.hz);
    }
}

// ---- List blocks -------------------------------------------------------------------

TEST_F(ActionTest, TriggerBlockIs37Bytes) {
    // The block is a 17-character title without a NUL, a 2-byte version and 18 bytes of settings.
    // The version therefore stands at offset 17, directly behind the title.
    std::vector<uint8_t> b = WriteBlock(trigLst, 0, dLive, 0);
    ASSERT_EQ(37u, b.size());
    EXPECT_EQ(0, std::memcmp(b.data(), "Trigger Settings:", 17));
    EXPECT_EQ(4, GetLE16(&b[17]));
    // Two passes apply to two-channel lists only.
    EXPECT_EQ(b, WriteBlock(trigLst, 2, dLive, 0));
}

TEST_F(ActionTest, ChannelPassesTakeTheSecondElements) {
    // Offset of the span's index in a pass of list 1 without the group filter.
    size_t spanAt = 0;
    // The sum covers the twelve settings before the span. In the checks below 16 is added to it:
    // 14 characters of title and the 2-byte version, which are written once, however many passes
    // follow.
    for (int i = 0; i < 12; ++i) spanAt += size_t(MainPAOlist[measLst][i].pao->size());
    ASSERT_EQ(&cat::Span(), MainPAOlist[measLst][12].pao);
    // The channels are given different values so that every pass can be recognised by its span,
    // and different groups so that the filtered passes get different headers.
    cat::Span(0).set(19);
    cat::Span(1).set(10);
    cat::MeasureGroup(0).set(0);
    cat::MeasureGroup(1).set(2);

    std::vector<uint8_t> one = WriteBlock(measLst, 0, dLive, 0);
    std::vector<uint8_t> two = WriteBlock(measLst, 1, dLive, 0);
    std::vector<uint8_t> both = WriteBlock(measLst, 2, dLive, 0);
    size_t pass = one.size() - 16;
    ASSERT_EQ(one.size() + pass, both.size());
    EXPECT_EQ(19, GetLE16(&one[16 + spanAt]));
    EXPECT_EQ(10, GetLE16(&two[16 + spanAt]));
    EXPECT_EQ(19, GetLE16(&both[16 + spanAt]));
    EXPECT_EQ(10, GetLE16(&both[16 + pass + spanAt]));
    // Settings of one object (the Eng. Units of each channel) are in both passes.
    // They follow the Measure Group (2 bytes) and the Measurement (14).
    EXPECT_EQ(0, std::memcmp(&both[16 + 16], &both[16 + pass + 16], 8));

    // With the group filter each pass starts with its channel's group.
    std::vector<uint8_t> filtered = WriteBlock(measLst, 2, dLive, 1);
    // The second pass starts where the first ends, and that length depends on the group of channel
    // 1. It is measured with a single filtered pass, since the two passes differ in length here.
    size_t pass1 = WriteBlock(measLst, 0, dLive, 1).size() - 16;
    EXPECT_EQ(0, GetLE16(&filtered[16]));
    EXPECT_EQ(2, GetLE16(&filtered[16 + pass1]));

    // Reading channel 2's pass fills the second elements only.
    Rebuild();
    // The block was written with span 10 and group 2 for channel 2. After the rebuild channel 1
    // holds 19 and 0, so any value landing in the wrong channel shows.
    ReadBlock r(two);
    EXPECT_EQ(0, TransferList(measLst, &r.m, 0, 1, dLive, 0));
    EXPECT_EQ(10, cat::Span(1).value());
    EXPECT_EQ(19, cat::Span(0).value());
    EXPECT_EQ(2, cat::MeasureGroup(1).value());
    EXPECT_EQ(0, cat::MeasureGroup(0).value());
}

TEST_F(ActionTest, GroupFilterLeavesOutTheOtherGroups) {
    // Title, version and the group header of the pass. To these come the settings that pass the
    // filter: those with an empty group mask, which belong to all groups, and those with bit 0
    // set, the FFT group.
    int32_t expected = 14 + 2 + 2;
    for (int i = 0; i < listCnt[measLst]; ++i) {
        const PaoEntry& e = MainPAOlist[measLst][i];
        if (e.groupMask() == 0 || (e.groupMask() & 1)) expected += e.pao->size();
    }
    std::vector<uint8_t> b = WriteBlock(measLst, 0, dLive, 1);
    EXPECT_EQ(size_t(expected), b.size());
    EXPECT_EQ(0, GetLE16(&b[16]));  // the pass header: group FFT
    EXPECT_EQ(0, GetLE16(&b[18]));  // and the Measure Group entry itself
    EXPECT_LT(b.size(), WriteBlock(measLst, 0, dLive, 0).size());

    // The filter follows the group set at the time of writing, so the same list gives a block with
    // header 2 and another length.
    cat::MeasureGroup().set(2);
    std::vector<uint8_t> ss = WriteBlock(measLst, 0, dLive, 1);
    EXPECT_EQ(2, GetLE16(&ss[16]));
    EXPECT_NE(b.size(), ss.size());
}

// Changes every setting of the list (both elements of pairs) to a value its kind
// carries, different per channel, keeping the settings the block layout depends on
// within their options.
void Perturb(Pao* p, int ch) {
    // The group decides which settings a filtered block holds, so it is left to the caller, who
    // sets it separately for each channel.
    if (p == &cat::MeasureGroup(0) || p == &cat::MeasureGroup(1)) return;
    switch (p->kind()) {
        case PaoKind::Choice:
        case PaoKind::OctaveSpan:
            // Flipping the lowest bit gives a value that always differs from the present one.
            static_cast<PaoChoice*>(p)->set(int16_t(static_cast<PaoChoice*>(p)->value() ^ 1));
            break;
        case PaoKind::Span:
        case PaoKind::Rate:
            // 17 and 16 lie within the 20 spans, so the frequencies derived from the index and
            // written with it remain valid.
            static_cast<PaoSpan*>(p)->set(int16_t(17 - ch));
            break;
        case PaoKind::RangedChoice:
        case PaoKind::UnitsChoice:
        case PaoKind::Measurement: {
            auto* r = static_cast<PaoRangedChoice*>(p);
            r->set(int16_t(r->value() + 1 + ch));
            r->setRow(1);
            break;
        }
        case PaoKind::ViewType: {
            auto* v = static_cast<PaoViewType*>(p);
            v->set(int16_t(5 + ch));
            // A byte of the area is changed along with the index, because the areas are part of
            // the block and a read that skipped them would otherwise go unnoticed.
            v->area18[3] = uint8_t(0x40 + ch);
            break;
        }
        case PaoKind::Int:
        case PaoKind::Harmonic:
            static_cast<PaoInt*>(p)->set(int16_t(-7 - ch));
            break;
        case PaoKind::Long:
        case PaoKind::Time:
            static_cast<PaoLong*>(p)->set(123456 + ch);
            break;
        case PaoKind::Float:
        case PaoKind::FloatUnits:
        case PaoKind::EuPerVolt:
            static_cast<PaoFloat*>(p)->set(2.5f + float(ch));
            break;
        case PaoKind::String:
            static_cast<PaoString*>(p)->set(ch ? "two" : "one");
            break;
        case PaoKind::FloatPair: {
            auto* f = static_cast<PaoFloatPair*>(p);
            // The values are given as the bits of a float: 0x3F800000 is 1.0 and 0xC0000000 is
            // -2.0. For channel 2 the lowest bit is set as well, the smallest possible difference.
            f->first.set(0x3F800000u + uint32_t(ch));
            f->second.set(0xC0000000u);
            break;
        }
        case PaoKind::Freq:
            static_cast<PaoFreq*>(p)->v.set(FreqValue{0x1234 + ch, 0.0});
            break;
        case PaoKind::FreqSet:
            SetFreqFromHz(250.0 + ch, int16_t(ch), static_cast<PaoFreqSet*>(p));
            break;
        case PaoKind::Amplitude:
            static_cast<PaoAmplitude*>(p)->set(4321);
            break;
        case PaoKind::Complex: {
            auto* c = static_cast<PaoComplex*>(p);
            // Both parts have exact binary values, so writing, reading and writing again cannot
            // change them by rounding. Stored and live are set together to keep the object
            // consistent.
            c->stored[0] = c->live[0] = -0.5;
            c->stored[1] = c->live[1] = 2.25;
            break;
        }
    }
}

// An entry that is no pair returns itself from element(1). The comparison keeps it from being
// changed twice, which would turn the flipped choices back to their old value.
void PerturbList(int16_t list) {
    for (int i = 0; i < listCnt[list]; ++i) {
        Pao* p = MainPAOlist[list][i].pao;
        Perturb(p, 0);
        if (p->element(1) != p) Perturb(p->element(1), 1);
    }
}

// Comparing a block with the one written after reading it back checks every setting at once,
// without naming any. It needs three separate proofs: that the settings had changed, that the
// reader consumed the whole block, and that the other side kept its values.
TEST_F(ActionTest, EveryListBlockRoundTrips) {
    for (int16_t list = 1; list <= 12; ++list) {
        for (int16_t mode : {0, 1, 2}) {
            // TransferList ends the program when channel 2 alone is asked of a list without
            // channels, so that combination cannot be run here.
            if (mode == 1 && !twoChLst[list]) continue;
            for (int16_t filter : {0, 1}) {
                for (int16_t group : {0, 1, 2}) {
                    // Without the filter the group does not choose the settings, so one group is
                    // enough.
                    if (!filter && group) continue;
                    SCOPED_TRACE(::testing::Message()
                                 << "list " << list << " mode " << mode << " filter " << filter
                                 << " group " << group);
                    Rebuild();
                    std::vector<uint8_t> defaults = WriteBlock(list, mode, dLive, filter);
                    cat::MeasureGroup(0).set(group);
                    // Gives channel 2 another group where possible: 0 pairs with 2 and 2 with 0,
                    // while 1 stays 1 for both. Passes of unequal length are covered this way.
                    cat::MeasureGroup(1).set(int16_t(2 - group));
                    PerturbList(list);
                    std::vector<uint8_t> a = WriteBlock(list, mode, dLive, filter);
                    // If the changes did not reach the block, the comparisons below would only
                    // compare defaults with defaults and pass.
                    EXPECT_NE(defaults, a);

                    // Live side: the values reach the objects, the whole block is read.
                    Rebuild();
                    ReadBlock live(a);
                    EXPECT_EQ(0, TransferList(list, &live.m, 0, mode, dLive, filter));
                    EXPECT_EQ(int32_t(a.size()), live.pos());
                    EXPECT_EQ(1, live.m.isGood());
                    // The rebuild has put everything back to defaults, so equal bytes can only
                    // come from the values just read.
                    EXPECT_EQ(a, WriteBlock(list, mode, dLive, filter));

                    // Recalled side: the copies take the values, the live side keeps
                    // its own.
                    Rebuild();
                    // Taken before the recalled read, to be compared with the live side
                    // afterwards.
                    std::vector<uint8_t> own = WriteBlock(list, mode, dLive, filter);
                    ReadBlock recalled(a);
                    EXPECT_EQ(0, TransferList(list, &recalled.m, 0, mode, dRecalled, filter));
                    EXPECT_EQ(int32_t(a.size()), recalled.pos());
                    if (list != measLst) {
                        // A rate's derived doubles follow the recalled base and lines,
                        // which only a recalled list 1 brings.
                        for (int ch = 0; ch < 2; ++ch) {
                            cat::BaseFreq(ch).v.recalled = cat::BaseFreq(ch).v.live;
                            cat::FftLines(ch).v.recalled = cat::FftLines(ch).v.live;
                        }
                    }
                    EXPECT_EQ(a, WriteBlock(list, mode, dRecalled, filter));
                    if (!(list == mathLst || list == srcLst || list == viewLst)) {
                        // (amplitudes, complex constants and the areas of the view
                        // type have one copy for both sides)
                        EXPECT_EQ(own, WriteBlock(list, mode, dLive, filter));
                    }
                }
            }
        }
    }
}

TEST_F(ActionTest, TitleMismatchReturns1) {
    // The title at the head of the block is compared with that of the list asked for. A block of
    // another list and a block with no bytes at all both return 1.
    std::vector<uint8_t> b = WriteBlock(inputLst, 0, dLive, 0);
    ReadBlock r(b);
    EXPECT_EQ(1, TransferList(trigLst, &r.m, 0, 0, dLive, 0));
    ReadBlock empty({});
    EXPECT_EQ(1, TransferList(trigLst, &empty.m, 0, 0, dLive, 0));
}

TEST_F(ActionTest, NewerBlockLoadsNothing) {
    std::vector<uint8_t> own = WriteBlock(measLst, 2, dLive, 1);
    // The version goes up to 5 before the block is written, one above the 4 this catalogue has.
    // The settings are changed too, so that any of them reaching the live side would make the last
    // comparison fail.
    cat::PaoVer().set(5);
    PerturbList(measLst);
    std::vector<uint8_t> newer = WriteBlock(measLst, 2, dLive, 1);
    Rebuild();
    ReadBlock r(newer);
    EXPECT_EQ(kListTooNew, TransferList(measLst, &r.m, 0, 2, dLive, 1));
    // The version found is still kept on the recalled side, where a caller can look it up after
    // the refusal.
    EXPECT_EQ(5, cat::PaoVer().value(dRecalled));
    EXPECT_EQ(4, cat::PaoVer().value(dLive));
    EXPECT_EQ(own, WriteBlock(measLst, 2, dLive, 1));
}

TEST_F(ActionTest, OlderBlockLeavesOutLaterSettings) {
    // A version-3 reader meets a block without the settings of version 4 (list 12).
    std::vector<uint8_t> b = WriteBlock(fileLst, 0, dLive, 0);
    ASSERT_GT(b.size(), 16u);
    // Setting the version to 1 and cutting the block after it, at 12 bytes, leaves no settings at
    // all. The reader has to see from the version that none are there, stop at 12 and leave the
    // present values alone; trying to read them would fail or overwrite KEEP.
    b[10] = 1;  // "File List:" is 10 characters: the version word follows
    b[11] = 0;
    b.resize(12);
    cat::RefName().set("KEEP");
    ReadBlock r(b);
    EXPECT_EQ(0, TransferList(fileLst, &r.m, 0, 0, dLive, 0));
    EXPECT_EQ(12, r.pos());
    EXPECT_STREQ("KEEP", cat::RefName().text(150, dLive));
}

TEST_F(ActionTest, ChannelTwoNeedsATwoChannelList) {
    EXPECT_EXIT(
        {
            StdoutToStderr();
            MemSocket m(100);
            TransferList(trigLst, &m, 1, 1, dLive, 0);
        },
        ::testing::ExitedWithCode(1), "twoChLst\\[listID\\] \\|\\| \\(ch==0\\) FAILED");
    EXPECT_EXIT(
        {
            StdoutToStderr();
            MemSocket m(100);
            TransferList(nlLst, &m, 1, 0, dLive, 0);
        },
        ::testing::ExitedWithCode(1), "\\(listID>dbgLst\\) && \\(listID<nlLst\\) FAILED");
}

// The source list of a version-2 block, with or without Src Offset, followed by the next
// list block as a display file or a waterfall header has it.
struct V2Case {
    // One version-2 block: how it is written, whether Src Offset is in it, whether another block
    // follows, and what the reader should make of it.
    const char* name;
    int16_t filter, group;
    bool written, followed;
    bool srcOffsetRead;  // Src Offset takes the value written
    bool aligned;        // the reader ends where the block ends
};

TEST_F(ActionTest, Version2SourceBlockLooksAheadForSrcOffset) {
    const V2Case cases[] = {
        {"unfiltered, present", 0, 0, true, true, true, true},
        {"unfiltered, absent", 0, 0, false, true, false, true},
        {"FFT, present", 1, 0, true, true, true, true},
        {"FFT, absent", 1, 0, false, true, false, true},
        {"Octave, present", 1, 1, true, true, true, true},
        {"Octave, absent", 1, 1, false, true, false, true},
        {"swept sine, never in the group", 1, 2, true, true, false, true},
        // A look-ahead past the end of the block counts as absent.
        {"nothing follows", 1, 0, true, false, false, false},
    };
    for (const V2Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        cat::PaoVer().set(2);
        cat::MeasureGroup().set(c.group);
        // The two amplitudes hold different values and are neighbours in the list, at positions 6
        // and 7. If the reader misjudges the presence of Src Offset, the second one gets the wrong
        // bytes.
        cat::SrcOffset().set(0x0111);
        auto* sineAmp2 = static_cast<PaoAmplitude*>(MainPAOlist[srcLst][7].pao);
        sineAmp2->set(0x0222);
        // The writer puts Src Offset into the block even with version 2, so blocks without it have
        // to be made by cutting it out below.
        std::vector<uint8_t> block = WriteBlock(srcLst, 0, dLive, c.filter);
        if (!c.written) {
            // Src Offset follows the title, the version, the group header and the
            // settings before it that pass the filter.
            size_t at = 16 + 2 + (c.filter ? 2 : 0);
            for (int i = 0; i < 6; ++i) {
                const PaoEntry& e = MainPAOlist[srcLst][i];
                if (!c.filter || !e.groupMask() || (e.groupMask() & (1 << c.group)))
                    at += size_t(e.pao->size());
            }
            // 0x11 is the low byte of 0x0111. The check makes sure the offset is right before two
            // bytes are removed there.
            ASSERT_EQ(0x11, block[at]);
            block.erase(block.begin() + long(at), block.begin() + long(at) + 2);
        }
        std::vector<uint8_t> next;
        if (c.followed) next = WriteBlock(c.filter ? inputLst : limitLst, 0, dLive, 0);

        Rebuild();
        cat::MeasureGroup().set(c.group);
        // Looked up again, since the rebuild may have replaced the object.
        sineAmp2 = static_cast<PaoAmplitude*>(MainPAOlist[srcLst][7].pao);
        std::vector<uint8_t> all = block;
        all.insert(all.end(), next.begin(), next.end());
        ReadBlock r(all);
        EXPECT_EQ(0, TransferList(srcLst, &r.m, 0, 0, dLive, c.filter));
        EXPECT_EQ(c.srcOffsetRead ? 0x0111 : 0, cat::SrcOffset().value());
        if (c.aligned) {
            EXPECT_EQ(int32_t(block.size()), r.pos());
            if (c.group != 2) {
                EXPECT_EQ(0x0222, sineAmp2->value());
            }
        } else {
            // Src Offset was written, but with nothing behind it the look-ahead finds no next
            // block and takes it as absent. The reader then no longer ends where the block does.
            EXPECT_NE(int32_t(block.size()), r.pos());
        }
    }
}

// ---- Self-test and listing ---------------------------------------------------------

TEST_F(ActionTest, ChecksumTestPrintsOnlyTheWindowHeaderMismatch) {
    ::testing::internal::CaptureStdout();
    // The test has to hold whether or not the window header sum matches its constant, so the
    // expected text is built from the computed sum. The sum over the lists must agree, and nothing
    // may be printed about it.
    TestLayoutSums();
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "\nRunning checksum test\nwinHdrSum(0xD7032FD6) != newWinHdrSum(0x%X)",
                  unsigned(ComputeWinHdrSum()));
    if (ComputeWinHdrSum() == kWinHdrSum)
        std::snprintf(expected, sizeof expected, "\nRunning checksum test");
    EXPECT_EQ(expected, out);
    EXPECT_EQ(std::string::npos, out.find("FullLstSum"));
}

// Binary mode keeps the carriage returns that the listing test counts. A file that cannot be
// opened gives an empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(ActionTest, ListingFile) {
    e2e::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::string path = dir / "paolst.txt";

    ::testing::internal::CaptureStdout();
    // The listing is written twice because its last two lines are sums that stay 0 until
    // TestLayoutSums has run. The first file must end in two zeros, the second in the computed
    // values.
    WriteListing(path.c_str());
    std::string first = ReadFile(path);
    TestLayoutSums();
    WriteListing(path.c_str());
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, out.find("\nCreating PAOLST.TXT"));

    std::string text = ReadFile(path);
    // 13 lists and not 14: the Null List is left out of the listing, both of the count and of the
    // titles.
    EXPECT_EQ(0u, text.find("Num. of lists: 13\r\nDebug List  1\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nMeas Settings:  54\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nFile List:  7\r\n"));
    EXPECT_EQ(std::string::npos, text.find("Null List"));
    // Measure Group: bit 0, priority 250, flags bit 9, groups 7, bit 14, two-channel,
    // version 1, flags bits 5-8 = 3, two bytes.
    EXPECT_NE(std::string::npos, text.find("  1,250,1,7,1,1,1,3,2\r\n"));
    // Src Offset: version 3, priority 55.
    EXPECT_NE(std::string::npos, text.find("  1,55,0,3,0,1,3,3,2\r\n"));
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            EXPECT_EQ('\r', text[i - 1]);
        }
    }
    // One heading, 13 list titles, 223 entries (321 less the 98 of the Null List) and the two
    // sums: 239 lines, each ending in a carriage return and a line feed.
    EXPECT_EQ(1u + 13 + 223 + 2, lines);
    EXPECT_NE(std::string::npos, first.find("\r\n0\r\n0\r\n"));
    char sums[40];
    std::snprintf(sums, sizeof sums, "\r\n%X\r\nFD6DA9DB\r\n", unsigned(ComputeWinHdrSum()));
    // The last occurrence has to start exactly its own length before the end, which shows that
    // nothing follows the sums.
    EXPECT_EQ(text.size() - std::strlen(sums), text.rfind(sums));
}

TEST_F(ActionTest, ListingThatCannotBeCreated) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // The progress line goes to standard output before the file is opened, the failure to standard
    // error. The call returns and does not end the program, otherwise the checks below would not
    // be reached.
    WriteListing("/nonexistent-dir/paolst.txt");
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ("\nCreating PAOLST.TXT", out);
    EXPECT_EQ("\nCannot open paolst.txt file", err);
}

}  // namespace
