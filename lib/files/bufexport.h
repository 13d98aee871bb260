// The exporter of capture/arb and waterfall files to ASCII text, MAT or UFF. One object
// serves one conversion: it borrows the shared big buffer, reads the header block of the
// input, writes the header lines and streams the samples or traces through the buffer 8192
// bytes at a time, so a buffer of any length is exported in constant memory.
#pragma once

#include <cstdint>
#include <string>

#include "files/capture.h"

class SpanSocket;
class MemSocket;
class XAxis;
struct ExportNames;
class WaterfallPlot;

// One display's record in the waterfall header block (262 bytes; the fields read here).
//    0 traceCount (unsigned 32-bit)   4 xtp (signed 16-bit)
//   14 ringPos (unsigned 16-bit; bit 15: numbering starts at W = bits 0..14)
//   26 octPoints (signed 16-bit)
constexpr int kWfDisplayLen = 262;
struct WfDisplay {
    uint32_t traceCount = 0;
    int16_t xtp = 0;
    uint16_t ringPos = 0;
    int16_t octPoints = 0;

    static WfDisplay Decode(const uint8_t in[kWfDisplayLen]);
};

constexpr int32_t kSampleBlockLen = 8192;   // one block of samples or trace points
constexpr int16_t kNoWfRange = -7832;        // a wfFirst of this value: no range given
constexpr uint32_t kMaxTraces = 16383;       // trace counts are signed 16-bit, 64 KB of averages

class BufferExport {
public:
    // kind: the input's file kind; 2 selects the waterfall branch, anything else capture/arb.
    explicit BufferExport(int16_t kind);
    ~BufferExport();
    BufferExport(const BufferExport&) = delete;
    BufferExport& operator=(const BufferExport&) = delete;

    // inSoc stands on the framed header block (behind the file type header). Returns 0,
    // or 3 for an invalid file (its message printed). ReadHeader and then Export, in one.
    int16_t ExportBuffer(SpanSocket* inSoc, SpanSocket* outSoc, ExportNames* names = nullptr);

    // The two halves, so that the driver can refuse a file before it opens the output:
    // ReadHeader reads everything before the samples or trace data (0, or 3 after its
    // message); CheckFormat says whether the output format can carry the file (0, or 1
    // after saying why); Export writes it to outSoc. names: the input and output names and
    // the MAT names in use (null: the input's name unknown, matrices named "x").
    int16_t ReadHeader(SpanSocket* inSoc);
    int16_t CheckFormat();
    int16_t Export(SpanSocket* outSoc, ExportNames* names);

    // Where the range dialogue reads its answers; standard input unless a test sets it.
    bool (*readAnswer)(std::string* line);

private:
    int16_t ReadCapture();
    int16_t ReadWaterfall();
    int16_t ExportCapture();
    int16_t ExportWaterfall();
    // The samples as one MAT matrix (time, sample) or one dataset 58 (time response).
    void ExportSamplesMat();
    void ExportSamplesUff();
    // Every sample of the capture, scaled, to put(float): the samples of blocks that cannot
    // be read as NaN, so a matrix or dataset keeps the size its header gives.
    template <class Put>
    void StreamSamples(Put put);
    // The next block of samples or points into bb; false, with the message, when it cannot
    // be read. What came before stays (the user's data), but the run counts as failed.
    bool ReadBlock();
    // The averages line of trace t of display d (console and text export), its length.
    int AveragesLine(int16_t d, int32_t t, char* line, size_t size) const;
    // The traces in range of one display as MAT matrices or datasets 58.
    int16_t ExportTracesBinary(int16_t display);
    int16_t CheckWaterfallUff();
    // One trace of rows points: re, im, viewed values (viewed may be null).
    void WriteTrace(int16_t display, int32_t trace, int32_t rows, const float* re,
                    const float* im, const float* viewed);
    // The sample lines, or the traces of one waterfall display; non-zero when the
    // display's settings do not describe its traces (an invalid file).
    int16_t ExportBlocks(int16_t display);
    int16_t WaterfallAxis(int16_t display);
    int16_t ExportTraces(int16_t display);
    int16_t PlotCapture();  // the samples as a plot (datexp /G)
    void AskRange(int16_t display);
    void Line(const char* text, int len);  // console and, unless dataOnly, the output

    uint8_t* bb = nullptr;         // the borrowed big buffer
    MemSocket* hdrSoc = nullptr;   // header and trace-entry blocks, over bb
    SpanSocket* inSoc = nullptr;
    SpanSocket* outSoc = nullptr;
    ExportNames* names = nullptr;
    int16_t branch = 0;            // 0 capture/arb, 3 waterfall
    int32_t blocks = 0;            // 8192-byte blocks to export
    CaptureHeader cap;

    // Waterfall branch.
    uint32_t wfData[2] = {0, 0};   // data blocks of displays A and B
    WfDisplay wfDisp[2];
    int32_t* traceAvg[2] = {nullptr, nullptr};  // each trace's averages as stored
    float avgCap[2] = {0, 0};      // the limit of each display's averages
    int16_t groupA = 0;            // measurement group that rules averages and points
    int32_t first = 0, last = 0;   // trace range of the current display
    XAxis* axis = nullptr;
    int32_t points = 0;            // points per trace
    int32_t lines = 0;             // point bound of the current display
    WaterfallPlot* plot = nullptr; // the traces drawn, when the output is a plot
};

// Converts count little-endian 32-bit sample integers in place into floats (host order),
// each s into s * 2^-30 * 1.25 rounded once.
void ScaleSamples(uint8_t* buffer, int32_t count);
