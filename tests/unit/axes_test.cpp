// Octave band and sweep point frequencies and the x-axis generators, on the live settings
// of the catalogue.
#include "params/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "params/action.h"

namespace {

// Each test starts from the catalogue's initial settings and leaves the lists as it
// found them.
class AxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        wasBuilt = ListsBuilt();
        if (wasBuilt) DestroyLists();
        BuildLists();
    }
    void TearDown() override {
        DestroyLists();
        if (wasBuilt) {
            BuildLists();
            SortLists(paoGrowth);
        }
    }

    static void SetOctaves(int ch, int16_t resolution, int16_t top, int16_t bottom) {
        cat::OctaveResolution(ch).set(resolution);
        cat::OctaveSpan(ch).setOctaves(top, bottom);
    }
    static void SetSweep(int16_t points, float start, float stop, int16_t type) {
        cat::NumPoints().set(points);
        cat::SweepStart().set(start);
        cat::SweepStop().set(stop);
        cat::SweepType().set(type);
    }

    bool wasBuilt = false;
};

TEST_F(AxesTest, OctaveBandsOfEachResolution) {
    // Third octaves from octave 11 (bottom) up to octave 1 (top).
    SetOctaves(0, 1, 1, 11);
    EXPECT_EQ(OctaveBandCount(cat::OctaveSpan(0), dLive), 33);
    EXPECT_EQ(OctavePoint(0, 0), 12.5f);
    EXPECT_EQ(OctavePoint(0, 1), 16.0f);
    EXPECT_EQ(OctavePoint(0, 32), 20000.0f);
    EXPECT_EQ(OctavePoint(0, 33), 0.0f);  // beyond the last band

    // Full octaves: the centre of each octave.
    SetOctaves(0, 0, 1, 11);
    EXPECT_EQ(OctaveBandCount(cat::OctaveSpan(0), dLive), 11);
    EXPECT_EQ(OctavePoint(0, 0), 16.0f);
    EXPECT_EQ(OctavePoint(0, 1), 31.5f);
    EXPECT_EQ(OctavePoint(0, 10), 16000.0f);
    EXPECT_EQ(OctavePoint(0, 11), 0.0f);

    // Twelfth octaves: 2^(1/12) apart from 2^(-7/24) of the bottom octave's nominal.
    SetOctaves(0, 2, 1, 11);
    EXPECT_EQ(OctaveBandCount(cat::OctaveSpan(0), dLive), 132);
    EXPECT_FLOAT_EQ(OctavePoint(0, 0), 12.764964478446092f);
    EXPECT_FLOAT_EQ(OctavePoint(0, 7), 19.12583661413524f);
    EXPECT_FLOAT_EQ(OctavePoint(0, 131), 24675.373206527052f);
    EXPECT_EQ(OctavePoint(0, 132), 0.0f);
}

TEST_F(AxesTest, OctaveBandsFollowTheChannelAndSide) {
    SetOctaves(0, 1, 1, 11);
    SetOctaves(1, 0, 5, 6);
    EXPECT_EQ(OctaveBandCount(cat::OctaveSpan(1), dLive), 2);
    EXPECT_EQ(OctavePoint(1, 0), octaveBands[3 * 6 + 1]);
    EXPECT_EQ(OctavePoint(1, 2), 0.0f);
    EXPECT_EQ(OctavePoint(0, 0), 12.5f);

    // The recalled side counts with the recalled resolution and octaves.
    PaoOctaveSpan& span = cat::OctaveSpan(0);
    span.v.recalled = 0;
    span.b.recalled = 22;
    cat::OctaveResolution(0).v.recalled = 2;
    EXPECT_EQ(OctaveBandCount(span, dRecalled), 23 * 12);
    EXPECT_EQ(OctaveBandCount(span, dLive), 33);
}

TEST_F(AxesTest, OctaveIndexesOutsideTheTableStayInIt) {
    // Octaves from a damaged file: the band index is held to the 69 entries.
    SetOctaves(0, 1, 0, 30);
    EXPECT_EQ(OctaveBandCount(cat::OctaveSpan(0), dLive), 93);
    EXPECT_EQ(OctavePoint(0, 0), octaveBands[kOctaveBandEntries - 1]);
    EXPECT_EQ(OctavePoint(0, 92), octaveBands[0]);
    SetOctaves(0, 0, -5, 2);
    EXPECT_EQ(OctavePoint(0, 7), octaveBands[0]);
    // A top octave lower than the bottom one leaves no bands.
    SetOctaves(0, 1, 11, 1);
    EXPECT_LE(OctaveBandCount(cat::OctaveSpan(0), dLive), 0);
    EXPECT_EQ(OctavePoint(0, 0), 0.0f);
}

TEST_F(AxesTest, SweepPointsRunUpwardFromTheLowerEnd) {
    SetSweep(200, 1000, 20000, 1);
    EXPECT_EQ(SweepPoint(0), 1000.0f);
    EXPECT_EQ(SweepPoint(199), 20000.0f);
    EXPECT_FLOAT_EQ(SweepPoint(100), float(1000 * std::pow(20.0, 100.0 / 199)));
    float logMid = SweepPoint(100);

    SetSweep(200, 20000, 1000, 1);
    EXPECT_EQ(SweepPoint(0), 1000.0f);
    EXPECT_EQ(SweepPoint(199), 20000.0f);
    EXPECT_EQ(SweepPoint(100), logMid);

    SetSweep(20, 20000, 1000, 0);
    EXPECT_EQ(SweepPoint(0), 1000.0f);
    EXPECT_EQ(SweepPoint(5), 6000.0f);
    EXPECT_EQ(SweepPoint(19), 20000.0f);

    // Fewer than two points have no step: every point is the lower end.
    SetSweep(1, 5000, 300, 0);
    EXPECT_EQ(SweepPoint(0), 300.0f);
    EXPECT_EQ(SweepPoint(7), 300.0f);
    SetSweep(0, 5000, 300, 1);
    EXPECT_EQ(SweepPoint(3), 300.0f);
}

TEST_F(AxesTest, SpanSettingIntervalAndLinewidth) {
    // Initial settings: span 19, 400 lines, 102.4 kHz, start 0.
    PaoSpan& span = cat::Span(0);
    EXPECT_EQ(Linewidth(span, dLive), 256.0);
    EXPECT_EQ(SampleInterval(span, dLive), 3.814697265625e-6);

    // A span that does not start at 0 Hz samples at half the rate.
    cat::StartFreq(0).start.set(FreqValue{4096, 1.0});
    EXPECT_EQ(SampleInterval(span, dLive), 2 * 3.814697265625e-6);
    EXPECT_EQ(Linewidth(span, dLive), 256.0);

    // The recalled side takes the recalled index, base, lines and start.
    span.v.recalled = 18;
    cat::BaseFreq(0).v.recalled = 0;
    cat::FftLines(0).v.recalled = 3;
    EXPECT_EQ(Linewidth(span, dRecalled), 62.5);
    EXPECT_EQ(SampleInterval(span, dRecalled), 2 * 3.90625e-6);

    // Channel 2's setting reads channel 2's base.
    cat::BaseFreq(1).set(0);
    EXPECT_EQ(Linewidth(cat::Span(1), dLive), 250.0);
}

TEST_F(AxesTest, FftFrequencyAxis) {
    FreqAxis full(400, 0, 1);
    EXPECT_EQ(full.x(0), 0.0);
    EXPECT_EQ(full.x(1), 256.0);
    EXPECT_EQ(full.x(400), 102400.0);
    EXPECT_EQ(full.freq(400).count, 0x19000000);

    // Span count times 800 needs more than 32 bits before the division.
    FreqAxis lines800(800, 0, 1);
    EXPECT_EQ(lines800.x(800), 102400.0);
    EXPECT_EQ(lines800.x(799), 102272.0);

    // A zoomed span of 51.2 kHz from 1 kHz at the 100 kHz base.
    cat::BaseFreq(0).set(0);
    cat::Span(0).set(18);
    FreqValue start;
    HzToCount(start, 1000.0, 0);
    cat::StartFreq(0).start.set(start);
    FreqAxis zoom(200, 0, 1);
    EXPECT_DOUBLE_EQ(zoom.x(0), 1000.0);
    EXPECT_DOUBLE_EQ(zoom.x(200), 51000.0);
    EXPECT_EQ(zoom.freq(200).count, start.count + 0x0C800000);

    // Channel 2 keeps its own settings.
    FreqAxis ch2(400, 1, 1);
    EXPECT_EQ(ch2.x(400), 102400.0);

    // No lines: every point is the start frequency instead of a division by zero.
    FreqAxis none(0, 0, 1);
    EXPECT_DOUBLE_EQ(none.x(5), 1000.0);
}

TEST_F(AxesTest, TimeAndLagAxes) {
    const double dt = 3.814697265625e-6;
    TimeAxis time(1023, 0, -1);
    EXPECT_EQ(time.x(0), 0.0);
    EXPECT_EQ(time.x(10), 10 * dt);
    EXPECT_EQ(time.freq(10).count, 0);

    LagAxis lag(1024, 0, 2);
    EXPECT_EQ(lag.x(0), -512 * dt);
    EXPECT_EQ(lag.x(512), 0.0);
    LagAxis odd(1023, 0, 2);
    EXPECT_EQ(odd.x(0), -511 * dt);

    cat::Window(0).set(9);  // "0..T/2"
    EXPECT_EQ(lag.x(0), 0.0);
    EXPECT_EQ(lag.x(3), 3 * dt);

    // A zoomed span doubles the interval of both.
    cat::StartFreq(0).start.set(FreqValue{800, 0.0});
    EXPECT_EQ(time.x(10), 20 * dt);
}

TEST_F(AxesTest, GeneratorOfEachDisplayType) {
    SetOctaves(0, 1, 1, 11);
    SetSweep(200, 1000, 20000, 1);
    struct Case {
        int16_t xtp;
        bool made;
        double x2;
    } cases[] = {
        {-1, true, 2 * 3.814697265625e-6},
        {0, false, 0},
        {1, true, 512.0},
        {2, true, -198 * 3.814697265625e-6},
        {3, false, 0},
        {4, true, SweepPoint(2)},
        {5, true, 20.0},
        {6, false, 0},
        {7, true, 2.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XAxis> axis(NewXAxisForType(c.xtp, 400, 0, c.xtp));
        ASSERT_EQ(axis != nullptr, c.made) << c.xtp;
        if (!axis) continue;
        EXPECT_FLOAT_EQ(float(axis->x(2)), float(c.x2)) << c.xtp;
        EXPECT_EQ(axis->dispLen, 400);
        EXPECT_EQ(axis->third, c.xtp);
        if (c.xtp != 1) {
            EXPECT_EQ(axis->freq(2).count, 0) << c.xtp;
        }
    }
    // The waterfall export asks for an FFT axis by kind.
    std::unique_ptr<XAxis> fft(NewXAxis(XAxisKind::Freq, 400, 0, 0));
    EXPECT_EQ(fft->x(2), 512.0);
}

}  // namespace
