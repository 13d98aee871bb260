// The waterfall branch of the capture/arb and waterfall exporter. A waterfall file holds,
// for displays A and B, a run of stored traces with the settings that made them:
//
//   file type header, kind 2 ("DX462 WaterFl File")
//   framed header block (at most 4096 bytes):
//       dataBlocks[2] (uint32, 8192-byte blocks of trace data per display)
//       WfDisplay A, WfDisplay B (262 bytes each), 2 unused bytes
//       per display with traces: list 1 and list 2 blocks (channel mode 0 for A, 1 for B)
//       lists 3, 5, 6 (channel mode 0)
//   "WaterFall Headers:"
//   per display with traces: ceil(traceCount / 204) framed blocks of 20-byte trace
//       entries (16 unused bytes, int32 avgCount)
//   per display with traces: "WaterFall Data:" and dataBlocks x 8192 bytes of complex
//       float points, traces back to back, crossing block boundaries
//
// Trace numbers count down through the stored order; bit 15 of ringPos says that the
// numbering starts at W (its low bits) and wraps.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/buffer.h"
#include "files/bufexport.h"
#include "files/display_export.h"
#include "files/export_names.h"
#include "files/export_options.h"
#include "files/filetype.h"
#include "files/numfmt.h"
#include "files/plot_svg.h"
#include "files/trace_text.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "params/action.h"
#include "params/axes.h"

namespace {

constexpr int kEntriesPerBlock = 204;
constexpr int kTraceEntryLen = 20;
constexpr int32_t kPointsPerBlock = kSampleBlockLen / 8;

const char kHeadersTag[] = "WaterFall Headers:";
const char kDataTag[] = "WaterFall Data:";
const char kInvalid[] = "Invalid file format: process aborted";

int16_t Group(int16_t display) { return cat::MeasureGroup(display).value(dLive); }

// The index of a measurement's option text, or fallback when the table lacks it.
int16_t MeasurementIndex(const char* name, int16_t fallback) {
    const OptionList& o = cat::Measurement(0).options;
    for (int16_t i = 0; o.text && i < o.count; ++i)
        if (std::strcmp(o.text[i], name) == 0) return i;
    return fallback;
}

// Reads an integer answer. False for the end of the input or anything but one number.
bool ReadNumber(bool (*readLine)(std::string*), int32_t* value) {
    std::string line;
    if (!readLine(&line)) {
        Msg("No answer on standard input: display skipped");
        MarkConversionFailed();  // a question left unanswered is no completed conversion
        return false;
    }
    const char* s = line.c_str();
    const char* end = nullptr;
    int64_t v = 0;
    // Read in 64 bits and held just outside the 32-bit range, so a number too large for
    // 32 bits is refused on every platform.
    if (!ClampedDecimal(s, int64_t(INT32_MIN) - 1, int64_t(INT32_MAX) + 1, &v, &end) ||
        v < INT32_MIN || v > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
    if (*end) return false;
    *value = int32_t(v);
    return true;
}

// Whether a display's x-axis type fits its measurement group (and its FFT lines index
// names a length); a file that breaks this is invalid.
bool AxisFits(int16_t display, int16_t xtp) {
    switch (Group(display)) {
        case 0: {
            int16_t k = cat::FftLines(display).value(dLive);
            return k >= 0 && k <= 3 && xtp >= -1 && xtp <= 3;
        }
        case 1: return xtp == 0 || xtp == 5 || xtp == 3;
        case 2: return xtp == 0 || xtp == 4;
        default: return false;
    }
}

// Takes the settings text of a plotted waterfall: its first lines still reach the console.
class DiscardSocket : public FileSocket {
public:
    int16_t open() override { return 0; }
    int16_t write(const void*, uint16_t) override { return 0; }
    int16_t writeStr(const char*) override { return 0; }
    int16_t writeText(const char*) override { return 0; }
    int16_t close() override { return 0; }
    int16_t reset() override { return 0; }
};

// The traces of a display in the order its file holds them: from the ring's write
// position down to trace 0 and then, once the ring has wrapped, from the top down to that
// position again; without a wrap from the count down to the first trace asked for.
class TraceRing {
public:
    TraceRing(uint16_t ringPos, int32_t count, int32_t first)
        : count_(count),
          wrapped_((ringPos & 0x8000) != 0),
          next_(wrapped_ ? int32_t(ringPos & 0x7FFF) : count),
          stop_(wrapped_ ? int32_t(ringPos & 0x7FFF) : first) {}

    // The number of the next trace in *t; false when no more are to be shown.
    bool Next(int32_t* t) {
        if (!wrapped_ && stop_ >= next_) return false;
        if (next_ <= 0) {
            next_ = count_;
            wrapped_ = false;
        }
        *t = --next_;
        return true;
    }

private:
    int32_t count_;
    bool wrapped_;
    int32_t next_;  // one above the next trace
    int32_t stop_;
};

}  // namespace

int16_t BufferExport::ReadWaterfall() {
    // dataBlocks of A and B, the two display records, two bytes not used.
    uint8_t raw[8 + 2 * kWfDisplayLen + 2];
    bool ok = hdrSoc->read(raw, sizeof raw) == 0;
    wfData[0] = GetLE32(raw);
    wfData[1] = GetLE32(raw + 4);
    wfDisp[0] = WfDisplay::Decode(raw + 8);
    wfDisp[1] = WfDisplay::Decode(raw + 8 + kWfDisplayLen);
    // The averages of a display are one allocation of at most 64 KB: 16383 traces.
    for (int d = 0; d < 2; ++d) ok = ok && wfDisp[d].traceCount <= kMaxTraces;

    for (int16_t d = 0; ok && d < 2; ++d) {
        if (!wfDisp[d].traceCount) continue;
        ok = TransferList(measLst, hdrSoc, 0, d, dLive, 1) == 0 &&
             TransferList(viewLst, hdrSoc, 0, d, dLive, 0) == 0;
    }
    ok = ok && TransferList(srcLst, hdrSoc, 0, 0, dLive, 1) == 0 &&
         TransferList(inputLst, hdrSoc, 0, 0, dLive, 0) == 0 &&
         TransferList(trigLst, hdrSoc, 0, 0, dLive, 0) == 0;
    ok = ok && hdrSoc->isGood();  // no list ran past the end of the block
    for (int16_t d = 0; ok && d < 2; ++d)
        if (wfDisp[d].traceCount) ok = AxisFits(d, wfDisp[d].xtp);
    ok = ok && TransferTag(inSoc, kHeadersTag, 0) == 0;
    if (!ok) {
        MsgRaw("%s\r\n", kInvalid);
        return 3;
    }

    // The measurement group of display A rules the averages and the points of both
    // displays. A file without traces on A carries no settings of A, so there B's own
    // group stands in, not a group left over from an earlier file.
    groupA = Group(wfDisp[0].traceCount ? 0 : 1);
    // The trace entries; each average is limited by the display's own averaging setting,
    // except in the swept sine.
    for (int16_t d = 0; d < 2; ++d) {
        uint32_t count = wfDisp[d].traceCount;
        if (!count) continue;
        traceAvg[d] = new int32_t[count];
        float& cap = avgCap[d];
        cap = groupA == 1 ? cat::OctIntegrationTime(d).value(dLive)
                                : float(cat::NumAvgs(d).value(dLive));
        for (uint32_t done = 0; done < count;) {
            hdrSoc->reset();
            if (hdrSoc->transfer(inSoc, 0) != 0) {
                MsgRaw("%s\r\n", kInvalid);
                return 3;
            }
            hdrSoc->rewindRead();
            uint32_t n = count - done < uint32_t(kEntriesPerBlock) ? count - done
                                                                    : uint32_t(kEntriesPerBlock);
            for (uint32_t k = 0; k < n; ++k, ++done) {
                uint8_t entry[kTraceEntryLen];
                if (hdrSoc->read(entry, kTraceEntryLen) != 0) {
                    MsgRaw("%s\r\n", kInvalid);
                    return 3;
                }
                traceAvg[d][done] = int32_t(GetLE32(entry + 16));
            }
        }
    }
    delete hdrSoc;
    hdrSoc = nullptr;
    return 0;
}

int16_t BufferExport::ExportWaterfall() {
    DiscardSocket discard;
    FileSocket* textSoc = outSoc;
    if (exportOptions.outFormat == kPlotFormat) {
        delete plot;
        plot = new WaterfallPlot;
        textSoc = &discard;
    }
    for (int16_t d = 0; d < 2; ++d) {
        uint32_t count = wfDisp[d].traceCount;
        if (!count) continue;
        if (exportOptions.wfFirst[d] == kNoWfRange) {
            AskRange(d);
        } else {
            first = exportOptions.wfFirst[d];
            last = exportOptions.wfLast[d];
        }
        if (first < 0) {
            last = -1;
        } else {
            if (uint32_t(last) >= count) last = int32_t(count) - 1;
            if (first > last) last = first;
        }
        blocks = int32_t(wfData[d] & 0xFFFF);
        // MAT and UFF outputs hold the traces alone; a plot's settings text is discarded.
        if (!exportOptions.dataOnly && last >= 0 &&
            (exportOptions.outFormat == 0 || exportOptions.outFormat == kPlotFormat)) {
            int16_t g = Group(d);
            uint16_t mask = uint16_t(1u << g);  // the group is 0..2, checked with the axis
            WriteSettingsText(textSoc, measLst, SettingsLabels(measLst), mask, d);
            WriteSettingsText(textSoc, inputLst, SettingsLabels(inputLst), mask, 0);
            WriteSettingsText(textSoc, trigLst, SettingsLabels(trigLst), mask, 0);
            WriteSettingsText(textSoc, srcLst, SettingsLabels(srcLst), mask, 0);
        }
        if (TransferTag(inSoc, kDataTag, 0) != 0) {
            Msg("%s", kInvalid);
            return 3;
        }
        if (exportOptions.showViewed && cat::ViewType(d).value(dLive) >= 7 && !plot) {
            exportOptions.showViewed = 0;
            Msg("%s viewed data not shown", cat::ViewType(d).text(0, dLive));
        }
        int16_t r = ExportBlocks(d);
        if (r == kOutputFailed) return r;  // told by the output
        if (r != 0) {
            Msg("%s", kInvalid);
            return 3;
        }
    }
    if (plot) plot->Write(outSoc);
    return outSoc->isGood() ? 0 : kOutputFailed;
}

void BufferExport::AskRange(int16_t display) {
    Msg("Channel %c contains %u traces", 'A' + display, unsigned(wfDisp[display].traceCount));
    Msg("Enter desired range to extract");
    Msg("(Enter starting trace number <= -1 to skip this channel)");
    Msg("Starting trace number: ");
    // An answer that is not a number, or the end of the input, skips the display.
    if (!ReadNumber(readAnswer, &first)) {
        first = -1;
        return;
    }
    if (first < 0) return;
    Msg("Ending trace number: ");
    if (!ReadNumber(readAnswer, &last)) first = -1;
}

int16_t BufferExport::WaterfallAxis(int16_t display) {
    WfDisplay& w = wfDisp[display];
    const int16_t g = Group(display);
    if (!AxisFits(display, w.xtp)) return 1;
    if (w.xtp == xCAPT) {
        // A capture waterfall shows as the time or octave measurement of its channel.
        const char* name = g == 0 ? (display ? "Time 2" : "Time 1")
                                  : (display ? "Oct. ch2" : "Oct. ch1");
        int16_t fallback = int16_t((g == 0 ? 2 : 21) + display);
        cat::Measurement(display).set(MeasurementIndex(name, fallback));
        w.xtp = g == 0 ? xTIME : xOCT;
    }
    XAxisKind kind;
    if (g == 0) {
        int16_t k = cat::FftLines(display).value(dLive);
        points = 128 << k;
        lines = 100 << k;
        if (w.xtp == xTIME) {
            if (cat::StartFreq(display).value(0).get(dLive).count == 0) points *= 2;
            lines = points - 1;
            kind = XAxisKind::Time;
        } else if (w.xtp == xLAG) {
            if (cat::Window(display).value(dLive) == 8) points *= 2;
            lines = points - 1;
            kind = XAxisKind::Lag;
        } else {
            kind = XAxisKind::Freq;
        }
    } else if (g == 1) {
        lines = OctaveBandCount(cat::OctaveSpan(display), dLive) + 1;
        points = wfDisp[display].octPoints;
        kind = XAxisKind::Octave;
    } else {
        points = lines = cat::NumPoints(display).value(dLive);
        kind = XAxisKind::Sweep;
    }
    delete axis;
    axis = NewXAxis(kind, int16_t(lines), display, 0);
    return 0;
}

// The averages line of trace t of display d, as the console and the text export show it.
// Trace t shows entry t - 1, limited by the cap except in the swept sine; trace 0, which has
// none, shows the cap. A count is printed from its stored integer, never through a float.
int BufferExport::AveragesLine(int16_t d, int32_t t, char* line, size_t size) const {
    const bool stored = t >= 1 && t <= int32_t(wfDisp[d].traceCount);
    const float cap = avgCap[d];
    if (groupA == 1) {
        float avg = stored ? float(traceAvg[d][t - 1]) : cap;
        if (avg > cap) avg = cap;
        return std::snprintf(line, size, "-- Integration time: %8.5f (s) -- \r\n", double(avg));
    }
    const int32_t capCount = int32_t(cap);
    int32_t avg = stored ? traceAvg[d][t - 1] : capCount;
    if (groupA != 2 && avg > capCount) avg = capCount;
    return std::snprintf(line, size, "-- Num of Avg.: %ld --\r\n", long(avg));
}

int16_t BufferExport::ExportTraces(int16_t d) {
    if (WaterfallAxis(d) != 0) return 1;
    const WfDisplay& w = wfDisp[d];
    if (plot && last >= 0) {
        // Octave bands and logarithmic sweeps are drawn against a log frequency axis.
        int16_t g = Group(d);
        bool logX = g == 1 || (g == 2 && cat::SweepType(d).value(dLive) == 1);
        int16_t kind = g == 1 ? int16_t(xOCT) : g == 2 ? int16_t(xSWEEP) : w.xtp;
        plot->BeginDisplay(d, first, last, kind, logX, groupA == 1);
    }
    bool drawing = false;
    const int32_t count = int32_t(w.traceCount);
    TraceRing ring(w.ringPos, count, first);
    const bool viewed = exportOptions.showViewed != 0;
    const bool pointByPoint = ViewedPointByPoint(d);
    const char letter = char('A' + d);
    const char* viewName = cat::ViewType(d).text(0, dLive);
    // Points of a trace beyond these indexes are not exported.
    const int32_t bound = groupA == 0 ? lines + 1 : groupA == 1 ? lines - 1 : INT32_MAX;

    uint8_t* const points8 = bb;
    float* const viewedVals = reinterpret_cast<float*>(bb + kSampleBlockLen);
    ASSERT(reinterpret_cast<uintptr_t>(viewedVals) % alignof(float) == 0);
    // The x column is the same for every trace of the display: each of its texts is made
    // once, at its first use. "%15.7lg" of any double fills exactly its 15 characters;
    // the 16th byte of a slot says that the text is made.
    const int32_t xCount = points > 1 ? points : 1;  // i stays below this
    std::vector<char> xText(size_t(xCount) * kXSlot, '\0');
    int32_t xMade = 0;  // the slots made, from the first
    auto MakeXText = [&](int32_t k) {
        char made[kNumTextMax];
        if (FormatGeneral7(axis->x(k), made) != kXSlot - 1) return false;
        std::memcpy(&xText[size_t(k) * kXSlot], made, kXSlot - 1);
        xText[size_t(k) * kXSlot + kXSlot - 1] = 1;
        return true;
    };
    // The text goes through the text stage, which formats the point lines on this thread
    // or, for a large display, on worker threads, and writes them in order. It is told at
    // most how many point lines come: the traces in range, each as far as its bound,
    // within the data the display holds; none for a plot.
    const int64_t tracesInRange =
        std::max<int64_t>(0, int64_t(std::min(last, count - 1)) - std::max(first, 0) + 1);
    const int64_t lineCount =
        plot ? 0
             : std::min(tracesInRange * std::min<int64_t>(points, int64_t(bound) + 1),
                        int64_t(blocks) * kPointsPerBlock);
    // Viewed values of a view whose points stand alone are made by the text stage, on its
    // workers for a large display; the unwrapped phase is made here, block by block.
    PointView pointView;
    const bool stageViews = viewed && !plot && PointViewOf(d, &pointView);
    TraceText text(outSoc, xText.data(), viewed, lineCount, stageViews ? &pointView : nullptr);

    int32_t i = points, t = -1;
    bool inRange = false, done = false;
    for (int32_t b = 0; b < blocks; ++b) {
        if (!ReadBlock()) {
            text.Flush();
            delete axis;
            axis = nullptr;
            return 0;
        }
        if (done) continue;  // the rest of the display's blocks are read, not shown
        if (!outSoc->isGood()) {  // a failed write: the rest cannot reach the file
            delete axis;
            axis = nullptr;
            return kOutputFailed;
        }
        // The unwrapped phase is computed for the whole block, its offset carried from point
        // to point; the other views of a plot for the whole block too, and where the text
        // stage does not make them, for the points exported only, a run at a time.
        int32_t viewedTo = 0;  // points of the block whose viewed values are made
        if (plot) {
            PlotViewedValues(viewedVals, points8, kPointsPerBlock, d);
        } else if (viewed && !pointByPoint) {
            ViewedValues(viewedVals, points8, kPointsPerBlock, d);
            viewedTo = kPointsPerBlock;
        }
        for (int32_t p = 0; p < kPointsPerBlock && !done; ++p) {
            if (i >= points) {  // a trace starts
                if (!ring.Next(&t)) {
                    done = true;
                    break;
                }
                i = 0;
                inRange = first <= t && t <= last;
                drawing = plot && inRange && plot->Wanted(t);
                if (inRange && plot) {
                    // The console shows what the text export shows; the file gets the plot.
                    float avg = t >= 1 && t <= count ? traceAvg[d][t - 1] : avgCap[d];
                    char line[80];
                    AveragesLine(d, t, line, sizeof line);
                    MsgRaw("\r\n-----Waterfall:%c Trace #%d Data -----\r\n%s", letter, int(t), line);
                    if (drawing) plot->BeginTrace(t, avg);
                } else if (inRange) {
                    char heading[400];
                    char* c = heading;
                    char line[160];
                    int n = std::snprintf(line, sizeof line,
                                          "\r\n-----Waterfall:%c Trace #%d Data -----\r\n",
                                          letter, int(t));
                    MsgRaw("%s", line);
                    std::memcpy(c, line, size_t(n));
                    c += n;
                    n = AveragesLine(d, t, line, sizeof line);
                    MsgRaw("%s", line);
                    if (!exportOptions.dataOnly) {
                        std::memcpy(c, line, size_t(n));
                        c += n;
                        static const char titles[] =
                            "            x  \t         Real    \t         Imag";
                        std::memcpy(c, titles, sizeof titles - 1);
                        c += sizeof titles - 1;
                        if (viewed) {
                            n = std::snprintf(c, 64, "    \t      %.40s", viewName);
                            c += n;
                        }
                        *c++ = '\r';
                        *c++ = '\n';
                    }
                    text.Literal(heading, size_t(c - heading));
                }
            }
            if (drawing && i <= bound) {
                plot->Point(axis->x(i), viewedVals[p]);
            } else if (inRange && i <= bound && !plot) {
                // This trace's exported points from here, as far as the block holds them,
                // go as one run.
                const uint8_t* pt = points8 + 8 * p;
                const int64_t lastX = std::min<int64_t>(bound, int64_t(points) - 1);
                const int32_t run =
                    int32_t(std::max<int64_t>(1, std::min<int64_t>(kPointsPerBlock - p,
                                                                   lastX - i + 1)));
                if (viewed && !stageViews && p >= viewedTo) {
                    ViewedValues(viewedVals + p, pt, run, d);
                    viewedTo = p + run;
                }
                // The x texts are made in order, at their first use.
                const int32_t runEnd = i + run;
                while (xMade < std::min(runEnd, xCount) && MakeXText(xMade)) ++xMade;
                if (runEnd <= xMade) {
                    text.Points(i, pt, viewedVals + p, run);
                } else {
                    // An x text that is not 15 characters wide: written with each line.
                    for (int32_t k = 0; k < run; ++k) {
                        const float re = GetLEFloat(pt + 8 * k), im = GetLEFloat(pt + 8 * k + 4);
                        const float v = viewed ? viewedVals[p + k] : 0.0f;
                        if (i + k < xMade) {
                            text.Point(i + k, re, im, v);
                        } else {
                            char made[kNumTextMax];
                            text.Literal(made, size_t(FormatGeneral7(axis->x(i + k), made)));
                            text.Point(TraceText::kXGiven, re, im, v);
                        }
                    }
                }
                p += run - 1;
                i += run - 1;
            }
            ++i;
        }
    }
    text.Flush();
    MsgRaw("\n");
    delete axis;
    axis = nullptr;
    return outSoc->isGood() ? 0 : kOutputFailed;
}

// ---- MAT and UFF -------------------------------------------------------------------------

int16_t BufferExport::CheckWaterfallUff() {
    // Octave and swept-sine measurements have no function type, whatever their index. A
    // waterfall of captures shows as the time measurement in the FFT group (type 1).
    for (int16_t d = 0; d < 2; ++d) {
        if (!wfDisp[d].traceCount) continue;
        int16_t type = Group(d) != 0 ? 0 : wfDisp[d].xtp == xCAPT ? 1 : UffFunctionType(d);
        if (type != 0) continue;
        Msg("Cannot write the %s measurement of display %c as UFF (no function type)",
            cat::Measurement(d).text(150, dLive), 'A' + d);
        Msg("Process aborted");
        return 1;
    }
    return 0;
}

// The same walk through the stored traces as the text export, with the points of each
// trace in range gathered and written as one MAT matrix or one dataset 58 when the trace
// ends. Points a trace lacks (data that end early or cannot be read) are NaN.
int16_t BufferExport::ExportTracesBinary(int16_t d) {
    if (WaterfallAxis(d) != 0) return 1;
    const WfDisplay& w = wfDisp[d];
    const int32_t count = int32_t(w.traceCount);
    TraceRing ring(w.ringPos, count, first);
    const bool viewed = exportOptions.showViewed != 0 && exportOptions.outFormat == 2;
    const char letter = char('A' + d);
    const int32_t bound = groupA == 0 ? lines + 1 : groupA == 1 ? lines - 1 : INT32_MAX;
    const int32_t rows = std::max(0, bound == INT32_MAX ? points : std::min(points, bound + 1));

    uint8_t* const points8 = bb;
    float* const viewedVals = reinterpret_cast<float*>(bb + kSampleBlockLen);
    const size_t n = size_t(rows);
    std::vector<float> re(n), im(n), vw(viewed ? n : 0);
    int32_t i = points, t = -1, have = 0;
    bool inRange = false, done = false;
    auto emit = [&] {
        if (!inRange) return;
        for (int32_t k = have; k < rows; ++k) re[size_t(k)] = im[size_t(k)] = std::nanf("");
        for (int32_t k = have; k < rows && viewed; ++k) vw[size_t(k)] = std::nanf("");
        WriteTrace(d, t, rows, re.data(), im.data(), viewed ? vw.data() : nullptr);
        inRange = false;
    };

    for (int32_t b = 0; b < blocks; ++b) {
        if (!ReadBlock()) {
            emit();
            delete axis;
            axis = nullptr;
            return 0;
        }
        if (done) continue;  // the rest of the display's blocks are read, not shown
        if (viewed) ViewedValues(viewedVals, points8, kPointsPerBlock, d);
        for (int32_t p = 0; p < kPointsPerBlock && !done; ++p) {
            if (i >= points) {  // a trace starts
                emit();
                if (!ring.Next(&t)) {
                    done = true;
                    break;
                }
                i = 0;
                have = 0;
                inRange = first <= t && t <= last;
                if (inRange) {
                    char line[80];
                    AveragesLine(d, t, line, sizeof line);
                    MsgRaw("\r\n-----Waterfall:%c Trace #%d Data -----\r\n%s", letter, int(t), line);
                }
            }
            if (inRange && i < rows) {
                const uint8_t* pt = points8 + 8 * p;
                re[size_t(i)] = GetLEFloat(pt);
                im[size_t(i)] = GetLEFloat(pt + 4);
                if (viewed) vw[size_t(i)] = viewedVals[p];
                have = i + 1;
            }
            ++i;
        }
    }
    emit();
    MsgRaw("\n");
    delete axis;
    axis = nullptr;
    return outSoc->isGood() ? 0 : kOutputFailed;
}

// MAT: a matrix named by the display letter and the trace number ("a_12"), columns x,
// real part and (with the viewed column) the viewed values, and the imaginary block.
// UFF: a dataset 58 of the display's function type, complex single-precision ordinate,
// abscissa from the trace's first x value in steps of the axis.
void BufferExport::WriteTrace(int16_t d, int32_t trace, int32_t rows, const float* re,
                              const float* im, const float* viewed) {
    ChunkWriter w(outSoc);
    if (exportOptions.outFormat == 2) {
        static ExportNames none;
        ExportNames& n = names ? *names : none;
        std::string want = std::string(1, char('a' + d)) + "_" + std::to_string(trace);
        WriteMatMatrixHeader(w, rows, viewed ? 3 : 2, true, n.TakeMatName(MatValidName(want)));
        for (int32_t k = 0; k < rows; ++k) w.Float(float(axis->x(k)));
        for (int32_t k = 0; k < rows; ++k) w.Float(re[k]);
        for (int32_t k = 0; viewed && k < rows; ++k) w.Float(viewed[k]);
        for (int32_t k = 0; k < rows; ++k) w.Float(0.0f);
        for (int32_t k = 0; k < rows; ++k) w.Float(im[k]);
        for (int32_t k = 0; viewed && k < rows; ++k) w.Float(0.0f);
        return;
    }
    if (!WriteUffIdLines(w, inSoc)) return;
    WriteUffRecord6(w, UffFunctionType(d), BufferUffNodes(names));
    const int16_t xtp = wfDisp[d].xtp;
    double x0 = rows > 0 ? axis->x(0) : 0.0;
    double step = rows > 1 ? axis->x(1) - x0 : 0.0;
    WriteUffAxisRecords(w, false, rows, x0, step, xtp == xTIME || xtp == xLAG);
    UffValues values(w);
    for (int32_t k = 0; k < rows; ++k) {
        values.Add(re[k]);
        values.Add(im[k]);
    }
    values.End();
}
