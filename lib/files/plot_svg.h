// Plots of the analyser's files as standalone SVG documents (datexp /G) and the HTML page
// that gathers the plots of a batch: a display as the analyser showed it (viewed values
// against the display's axis), a capture/arb buffer as its min/max envelope per pixel
// column with full-scale clipping marked, and the traces of a waterfall stacked with an
// offset. The values drawn are those of the ASCII export: the display's XAxis and
// ViewedValues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/capture.h"

struct DisplayBuf;
class FileSocket;

// Output format number of the plots in ExportOptions::outFormat.
constexpr int16_t kPlotFormat = 3;

// How one axis maps values to pixels; p0 is the pixel of lo, p1 that of hi.
struct PlotAxis {
    double lo = 0, hi = 1;
    bool log = false;
    double p0 = 0, p1 = 1;
    double Map(double v) const;
};

// Display files: each vector is collected as it is read (vecIdx 0 starts a new plot);
// FinishDisplayPlot then writes the document to out. 0, or 1 when nothing could be drawn.
void PlotDisplayVector(DisplayBuf& d, int16_t vecIdx);
int16_t FinishDisplayPlot(DisplayBuf& d, FileSocket* out);

// Capture/arb buffers: the envelope of count samples, added in order.
class CapturePlot {
public:
    CapturePlot(const CaptureHeader& cap, int64_t count);
    void Add(const float* values, int32_t n);  // values in host order
    // The document to out; readFailed notes that the samples ended early.
    void Write(FileSocket* out, bool readFailed);

private:
    CaptureHeader cap_;
    int64_t count_;
    int64_t seen_ = 0;
    int32_t cols_;
    int32_t col_ = -1;       // the column being filled
    int64_t nextStart_ = 0;  // the first sample of the next column
    std::vector<float> lo_, hi_;
    std::vector<uint8_t> clipped_;
    int64_t clipCount_ = 0;
};

// Waterfall files: the traces of each display that the range selects, in the order they
// are exported (oldest first, so the oldest stands at the back).
class WaterfallPlot {
public:
    // A display's traces: first..last are the numbers exported, points the points drawn
    // xtp the display's x-axis type, logX for octave bands and logarithmic sweeps,
    // integration for averages that are integration times.
    void BeginDisplay(int16_t display, int32_t first, int32_t last, int16_t xtp, bool logX,
                      bool integration);
    // Whether trace t is drawn: at most kMaxDrawn traces, evenly spread over the range,
    // the first and the last always.
    bool Wanted(int32_t t) const;
    void BeginTrace(int32_t t, float avg);
    void Point(double x, float viewed);  // of the current trace
    void Write(FileSocket* out);

    static constexpr int32_t kMaxDrawn = 64;  // a stack step of 3 pixels or more

private:
    struct Trace {
        int32_t number;
        float avg;
        std::vector<double> x;
        std::vector<float> y;
    };
    struct Panel {
        int16_t display;
        int32_t first, last, every;
        int16_t xtp;
        int16_t vw;  // the view drawn
        bool logX, integration;
        std::string measurement, settings, view;
        std::vector<Trace> traces;
    };
    std::vector<Panel> panels_;
    Trace* cur_ = nullptr;
};

// The values a plot draws for count points of channel ch: the viewed values of its view,
// phases in degrees, and the Log Mag for the Nyquist and Nichols views.
void PlotViewedValues(float* dest, const uint8_t* points, int32_t count, int16_t ch);

// The HTML page of a batch: the head before the first file, the foot after the last.
// Each plot written while ExportOptions::plotPage is set goes into the page as a heading
// (file name and measurement) and an inline SVG element.
void WritePlotPageHead(FileSocket* out, const char* title);
void WritePlotPageFoot(FileSocket* out);

// The text of a tick label: engineering prefix and unit from the unit table (none for
// null), so 20000 with the frequency table gives "20 kHz" and 0 gives "0 Hz".
std::string TickLabel(double v, const struct UnitEntry* units);
// Round tick values for [lo, hi]: about target steps of 1, 2 or 5 times a power of ten;
// decades (with 2 and 5 when there are few) on a log axis.
std::vector<double> Ticks(double lo, double hi, bool log, int target = 6);
