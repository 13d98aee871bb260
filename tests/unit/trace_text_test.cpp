// The text stage of the waterfall export: on the loop's thread and on worker threads, in
// jobs of every size, it writes printf's bytes in the order handed over; a failed write
// stops it without a hang, and nothing is written after the failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "files/numfmt.h"
#include "files/trace_text.h"
#include "io/outp.h"

namespace {

// An output that keeps what it is given, and fails once it would hold more than room bytes.
class Sink : public FileSocket {
public:
    explicit Sink(size_t room = std::string::npos) : room_(room) {}
    int16_t open() override { return 0; }
    int16_t write(const void* buf, uint16_t n) override { return writeLarge(buf, n); }
    int16_t writeLarge(const void* buf, size_t n) override {
        ++writes;
        if (failed || (room_ != std::string::npos && bytes.size() + n > room_)) {
            failed = true;
            return kFailBit | kBadBit;
        }
        bytes.append(static_cast<const char*>(buf), n);
        return 0;
    }
    int16_t writeStr(const char* s) override { return writeLarge(s, std::strlen(s)); }
    int16_t writeText(const char* s) override { return writeStr(s); }
    int16_t close() override { return 0; }
    int16_t reset() override { return 0; }
    int16_t isGood() override { return !failed; }

    std::string bytes;
    int writes = 0;
    bool failed = false;

private:
    size_t room_;
};

class ScopedLimits {
public:
    explicit ScopedLimits(TraceTextLimits l) : saved_(traceTextLimits) { traceTextLimits = l; }
    ~ScopedLimits() { traceTextLimits = saved_; }

private:
    TraceTextLimits saved_;
};

// A display's worth of lines: headings, and points whose values take every form of the
// text (signs, exponents, zero, infinities, NaN); an x the slots lack comes as literal.
struct Feed {
    std::vector<char> xText;
    std::string expected[2];  // without, with the viewed column (printf's own bytes)

    Feed() {
        const int slots = 37;
        xText.assign(size_t(slots) * kXSlot, '\0');
        for (int i = 0; i < slots; ++i) {
            char made[kNumTextMax];
            EXPECT_EQ(FormatGeneral7(12.5 * i - 3.0e-4 * i * i, made), kXText);
            std::memcpy(&xText[size_t(i) * kXSlot], made, kXText);
            xText[size_t(i) * kXSlot + kXText] = 1;
        }
    }
};

const float kValues[] = {0.0f, -0.0f, 1.0f, -1.5e-7f, 3.4028235e38f, 1.17549435e-38f,
                         1.0e-45f, 123456.78f, -9.9999995e6f, 0.1f,
                         std::numeric_limits<float>::infinity(), std::nanf("")};
constexpr int kValueCount = int(sizeof kValues / sizeof kValues[0]);

// Hands the lines of traces traces of points each to text, and builds the expected bytes.
void FeedTraces(Feed& f, TraceText* text, int traces, int points, bool viewed) {
    std::string& want = f.expected[viewed];
    want.clear();
    char line[256];
    for (int t = 0; t < traces; ++t) {
        int n = std::snprintf(line, sizeof line, "\r\n-----Waterfall:A Trace #%d Data -----\r\n",
                              t);
        if (text) text->Literal(line, size_t(n));
        want.append(line, size_t(n));
        for (int i = 0; i < points; ++i) {
            float re = kValues[(i + t) % kValueCount], im = kValues[(3 * i + 1) % kValueCount];
            float v = kValues[(i * 7 + t) % kValueCount];
            const bool inSlots = i < 37;
            double x = 12.5 * i - 3.0e-4 * i * i;
            n = std::snprintf(line, sizeof line, "%15.7lg", x);
            if (text && !inSlots) text->Literal(line, size_t(n));
            if (text) text->Point(inSlots ? i : TraceText::kXGiven, re, im, v);
            want.append(line, size_t(n));
            n = viewed ? std::snprintf(line, sizeof line, "\t  %15.7g\t  %15.7g\t  %15.7g\r\n",
                                       double(re), double(im), double(v))
                       : std::snprintf(line, sizeof line, "\t  %15.7g\t  %15.7g\r\n", double(re),
                                       double(im));
            want.append(line, size_t(n));
        }
    }
}

TEST(TraceText, InlineAndThreadedGivePrintfsBytesInOrder) {
    struct Case {
        const char* what;
        TraceTextLimits limits;
        bool threaded;
    };
    const Case cases[] = {
        {"inline", TraceTextLimits{}, false},
        {"one line a job", TraceTextLimits{0, 1, 3}, true},
        {"odd jobs", TraceTextLimits{0, 7, 2}, true},
        {"one worker", TraceTextLimits{0, 100, 1}, true},
        {"jobs larger than the display", TraceTextLimits{0, 1 << 20, 3}, true},
    };
    for (const Case& c : cases) {
        for (bool viewed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (viewed ? ", viewed" : ""));
            ScopedLimits limits(c.limits);
            Feed f;
            Sink out;
            {
                TraceText text(&out, f.xText.data(), viewed, 40 * 50);
                EXPECT_EQ(text.Threaded(), c.threaded);
                FeedTraces(f, &text, 40, 50, viewed);
                text.Flush();
                EXPECT_EQ(out.bytes, f.expected[viewed]);
                text.Flush();  // nothing more to write
            }
            EXPECT_EQ(out.bytes, f.expected[viewed]);
            EXPECT_FALSE(out.failed);
        }
    }
}

TEST(TraceText, BelowTheThresholdNoThreads) {
    ScopedLimits limits(TraceTextLimits{1000, 10, 3});
    Feed f;
    Sink out;
    EXPECT_FALSE(TraceText(&out, f.xText.data(), true, 999).Threaded());
    EXPECT_TRUE(TraceText(&out, f.xText.data(), true, 1000).Threaded());
}

TEST(TraceText, AFailedWriteStopsTheStage) {
    for (const TraceTextLimits& l : {TraceTextLimits{}, TraceTextLimits{0, 5, 3}}) {
        for (size_t room : {size_t(0), size_t(100), size_t(70000), size_t(150000)}) {
            SCOPED_TRACE(testing::Message() << "job lines " << l.jobLines << ", room " << room);
            ScopedLimits limits(l);
            Feed f;
            FeedTraces(f, nullptr, 60, 50, true);
            Sink out(room);
            TraceText text(&out, f.xText.data(), true, l.threadedFrom == 0 ? 3000 : 0);
            FeedTraces(f, &text, 60, 50, true);
            text.Flush();
            EXPECT_TRUE(out.failed);
            // What reached the output is where the text begins. On the threads nothing more
            // is tried after the failed write (on the loop's thread the output drops it, and
            // the export stops at its next block, as it always did).
            EXPECT_EQ(out.bytes, f.expected[1].substr(0, out.bytes.size()));
            const int writes = out.writes;
            FeedTraces(f, &text, 60, 50, true);
            text.Flush();
            if (text.Threaded()) {
                EXPECT_EQ(out.writes, writes);
            }
        }
    }
}

}  // namespace
