// The exporter object of capture/arb and waterfall files, and its capture/arb branch:
// the capture header as text lines, then every sample as one "%15.7f\r\n" line. The
// waterfall branch lives in waterfall.cpp.
#include "files/bufexport.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_names.h"
#include "files/export_options.h"
#include "files/numfmt.h"
#include "files/plot_svg.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "io/outp.h"
#include "params/axes.h"
#include "params/util.h"

namespace {

constexpr int32_t kHeaderBlockMax = 4096;  // capacity of the header block
constexpr int32_t kSamplesPerBlock = kSampleBlockLen / 4;
// The sample lines of a block are formatted behind the block in the big buffer and written
// 512 at a time: at most 512 * kNumTextMax bytes, 8704 for every sample a file can hold.
constexpr int32_t kLinesPerWrite = 512;
static_assert(kSampleBlockLen + kLinesPerWrite * kNumTextMax <= kBigBufSize, "text room");

}  // namespace

WfDisplay WfDisplay::Decode(const uint8_t in[kWfDisplayLen]) {
    WfDisplay d;
    d.traceCount = GetLE32(in + 0);
    d.xtp = int16_t(GetLE16(in + 4));
    d.ringPos = GetLE16(in + 14);
    d.octPoints = int16_t(GetLE16(in + 26));
    return d;
}

void ScaleSamples(uint8_t* buffer, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = buffer + 4 * i;
        float f = CaptureSampleValue(int32_t(GetLE32(p)));
        std::memcpy(p, &f, 4);
    }
}

BufferExport::BufferExport(int16_t kind) : readAnswer(ConsoleReadLine), branch(kind == 2 ? 3 : 0) {}

BufferExport::~BufferExport() {
    delete hdrSoc;
    delete axis;
    delete plot;
    delete[] traceAvg[0];
    delete[] traceAvg[1];
    if (bb) FreeBigBuf();
}

int16_t BufferExport::ExportBuffer(SpanSocket* in, SpanSocket* out, ExportNames* nameSet) {
    int16_t r = ReadHeader(in);
    return r != 0 ? r : Export(out, nameSet);
}

int16_t BufferExport::ReadHeader(SpanSocket* in) {
    inSoc = in;
    if (!bb) bb = GetBigBuf();
    delete hdrSoc;
    hdrSoc = new MemSocket(bb, kHeaderBlockMax);
    if (hdrSoc->transfer(inSoc, 0) != 0) {
        // Both branches say why they give up: the driver prints nothing for a result of 3.
        MsgRaw("Invalid file format: process aborted\r\n");
        return 3;
    }
    hdrSoc->rewindRead();
    return branch == 3 ? ReadWaterfall() : ReadCapture();
}

int16_t BufferExport::Export(SpanSocket* out, ExportNames* nameSet) {
    outSoc = out;
    names = nameSet;
    return branch == 3 ? ExportWaterfall() : ExportCapture();
}

void BufferExport::Line(const char* text, int len) {
    MsgRaw("%s", text);
    // Only text output carries the header lines; MAT and UFF have fields of their own and a
    // plot shows them in its title.
    if (!exportOptions.dataOnly && exportOptions.outFormat == 0) outSoc->write(text, uint16_t(len));
}

int16_t BufferExport::ReadCapture() {
    // A block too short for the header leaves its fields unknown: an invalid file.
    if (hdrSoc->len < kCaptureHeaderLen) {
        MsgRaw("Invalid file format: process aborted\r\n");
        return 3;
    }
    uint8_t raw[kCaptureHeaderLen];
    hdrSoc->read(raw, kCaptureHeaderLen);
    cap = CaptureHeader::Decode(raw);
    blocks = cap.lenKpts >> 1;
    delete hdrSoc;
    hdrSoc = nullptr;
    return 0;
}

int16_t BufferExport::CheckFormat() {
    return branch == 3 && exportOptions.outFormat == 1 ? CheckWaterfallUff() : 0;
}

int16_t BufferExport::ExportCapture() {
    // The time and date bytes are signed, except the year: years from 2028 on are 128
    // and above and must not turn negative.
    char text[160];
    int n = std::snprintf(text, sizeof text, "Time:    %02d : %02d : %02d\r\n", int8_t(cap.hour),
                          int8_t(cap.min), int8_t(cap.sec));
    Line(text, n);
    n = std::snprintf(text, sizeof text, "Date:    %2d / %2d / %2d\r\n", int8_t(cap.month),
                      int8_t(cap.day), int(cap.year));
    Line(text, n);
    n = std::snprintf(text, sizeof text, "Length:    %d kPts\r\n", cap.lenKpts);
    Line(text, n);
    // The option texts of the base-frequency setting; the rate below takes any code but 1
    // as 100 kHz, and so does this line.
    n = std::snprintf(text, sizeof text, "Base Freq:  %s\r\n",
                      cap.baseIdx == 1 ? " 102.4 kHz " : " 100 kHz ");
    Line(text, n);
    char rate[kEngOutSize];
    EngFormat(rate, CaptureSampleRate(cap), freqUnits, 4, 0);
    n = std::snprintf(text, sizeof text, "Sampling Freq: %s\r\n", rate);
    Line(text, n);
    n = std::snprintf(text, sizeof text, "Input Range Ch%d:  %d dBV\r\n", 1, cap.rangeCh1);
    Line(text, n);
    n = std::snprintf(text, sizeof text, "Input Range Ch%d:  %d dBV\r\n", 2, cap.rangeCh2);
    Line(text, n);

    return ExportBlocks(0);
}

int16_t BufferExport::ExportBlocks(int16_t display) {
    const int16_t fmt = exportOptions.outFormat;
    if (branch == 3) return fmt == 1 || fmt == 2 ? ExportTracesBinary(display) : ExportTraces(display);
    if (fmt == kPlotFormat) return PlotCapture();
    if (fmt == 2 || fmt == 1) {
        if (fmt == 2)
            ExportSamplesMat();
        else
            ExportSamplesUff();
        return outSoc->isGood() ? 0 : kOutputFailed;
    }
    char* text = reinterpret_cast<char*>(bb) + kSampleBlockLen;
    for (int32_t b = 0; b < blocks; ++b) {
        if (inSoc->read(bb, kSampleBlockLen) != 0) {
            Msg("Problem reading data: process aborted");
            MarkConversionFailed();  // the complete blocks stay, but the run failed
            return 0;
        }
        ScaleSamples(bb, kSamplesPerBlock);
        MsgRaw("*");
        for (int32_t i = 0; i < kSamplesPerBlock; i += kLinesPerWrite) {
            char* end = FormatSampleLines(bb + 4 * i, kLinesPerWrite, text);
            outSoc->write(text, uint16_t(end - text));
        }
        // A failed write has been told; the rest cannot reach the file.
        if (!outSoc->isGood()) return kOutputFailed;
    }
    MsgRaw("\n");
    return outSoc->isGood() ? 0 : kOutputFailed;
}

// The capture as one MAT matrix of single-precision columns, time in seconds and the
// sample values: the time column first, then the samples streamed block by block. Samples
// that cannot be read are NaN, so the matrix keeps the size its header gives.
void BufferExport::ExportSamplesMat() {
    static ExportNames none;
    ExportNames& n = names ? *names : none;
    const int32_t rows = blocks > 0 ? blocks * kSamplesPerBlock : 0;
    const double rate = CaptureSampleRate(cap);
    ChunkWriter w(outSoc);
    WriteMatMatrixHeader(w, rows, 2, false, n.TakeMatName(MatBaseName(n.output.c_str())));
    for (int32_t i = 0; i < rows; ++i) w.Float(float(double(i) / rate));
    bool failed = false;
    for (int32_t b = 0; b < blocks; ++b) {
        if (!failed && inSoc->read(bb, kSampleBlockLen) != 0) {
            w.Flush();
            Msg("Problem reading data: process aborted");
            MarkConversionFailed();  // the matrix keeps its size, but the run failed
            failed = true;
        }
        if (failed) {
            for (int32_t i = 0; i < kSamplesPerBlock; ++i) w.Float(std::nanf(""));
            continue;
        }
        ScaleSamples(bb, kSamplesPerBlock);
        MsgRaw("*");
        const float* v = reinterpret_cast<const float*>(bb);
        for (int32_t i = 0; i < kSamplesPerBlock; ++i) w.Float(v[i]);
    }
    w.Flush();
    MsgRaw("\n");
}

// The capture as one dataset 58: function type 1 (time response), real single-precision
// ordinate, abscissa from 0 in steps of the sampling interval. The nodes are those of the
// input's entry in the modal parameter file or of /P, otherwise the defaults (NONE, 1,
// scalar): a capture carries none and is not asked for. Unread samples are NaN.
void BufferExport::ExportSamplesUff() {
    const int32_t rows = blocks > 0 ? blocks * kSamplesPerBlock : 0;
    ChunkWriter w(outSoc);
    if (!WriteUffIdLines(w, inSoc)) return;
    WriteUffRecord6(w, 1, BufferUffNodes(names));
    WriteUffAxisRecords(w, true, rows, 0.0, 1.0 / CaptureSampleRate(cap), true);
    UffValues values(w);
    bool failed = false;
    for (int32_t b = 0; b < blocks; ++b) {
        if (!failed && inSoc->read(bb, kSampleBlockLen) != 0) {
            w.Flush();
            Msg("Problem reading data: process aborted");
            MarkConversionFailed();  // the matrix keeps its size, but the run failed
            failed = true;
        }
        if (failed) {
            for (int32_t i = 0; i < kSamplesPerBlock; ++i) values.Add(std::nanf(""));
            continue;
        }
        ScaleSamples(bb, kSamplesPerBlock);
        MsgRaw("*");
        const float* v = reinterpret_cast<const float*>(bb);
        for (int32_t i = 0; i < kSamplesPerBlock; ++i) values.Add(v[i]);
    }
    values.End();
    w.Flush();
    MsgRaw("\n");
}

UffNodes BufferUffNodes(ExportNames* names) {
    // A listed file with parameters stores them in the File List; so does /P (modalGiven).
    // The File List's valid flag is not asked: it may be left from a display file before.
    ModalEntry* e = names ? FindModalEntry(names->input.c_str()) : nullptr;
    if ((e && e->respDir != kNoModalParams) || exportOptions.modalGiven) return StoredUffNodes();
    return UffNodes{};
}

int16_t BufferExport::PlotCapture() {
    CapturePlot plot(cap, int64_t(blocks < 0 ? 0 : blocks) * kSamplesPerBlock);
    bool failed = false;
    float values[kSamplesPerBlock];
    for (int32_t b = 0; b < blocks; ++b) {
        if (inSoc->read(bb, kSampleBlockLen) != 0) {
            Msg("Problem reading data: process aborted");
            failed = true;
            break;
        }
        ScaleSamples(bb, kSamplesPerBlock);
        std::memcpy(values, bb, sizeof values);
        plot.Add(values, kSamplesPerBlock);
        MsgRaw("*");
    }
    if (!failed) MsgRaw("\n");
    plot.Write(outSoc, failed);
    return outSoc->isGood() ? 0 : kOutputFailed;
}
