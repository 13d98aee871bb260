// The display file: the display record, its settings block, the vector records, and the
// converter that reads a display file and hands each vector to the chosen export.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_options.h"
#include "files/filetype.h"
#include "files/plot_svg.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "params/action.h"
#include "params/axes.h"

// Converts between a saved display and the global displayBuf, in both directions. ConvertDisplay
// loads the settings block, checks its version, restores the settings lists and builds the x axis,
// then reads one or two vectors and passes each to the plot, UFF or text/MAT export. WriteDisplay
// runs the other way and stores a single vector. Both directions share the tags, the header
// checksum and one fixed field order, so a change to the layout on one side needs the same change
// on the other.
char platformVersion[4] = "111";
DisplayBuf displayBuf;

namespace {

const char kSettingsTag[] = "Settings Header:";
const char kVectorHeaderTag[] = "Vector Header:";
const char kVectorDataTag[] = "Vector Data:";
constexpr int kVersionTextLen = 20;
constexpr int32_t kTwinBlockLen = 50;  // room for one window setting in the exchange
// A point is two 4-byte floats, the real part and then the imaginary part.
constexpr int32_t kPointBytes = 8;

void PutI16(MemSocket& m, int16_t v) {
    uint8_t b[2];
    PutLE16(b, uint16_t(v));
    m.write(b, 2);
}
void PutI32(MemSocket& m, int32_t v) {
    uint8_t b[4];
    PutLE32(b, uint32_t(v));
    m.write(b, 4);
}
void PutF32(MemSocket& m, float v) {
    uint8_t b[4];
    PutLEFloat(b, v);
    m.write(b, 4);
}
// The result of the read is not passed on. ReadDisplaySettings tests isGood() after a run of
// fields instead.
int16_t GetI16(MemSocket& m) {
    uint8_t b[2];
    m.read(b, 2);
    return int16_t(GetLE16(b));
}
int32_t GetI32(MemSocket& m) {
    uint8_t b[4];
    m.read(b, 4);
    return int32_t(GetLE32(b));
}

// XORs the header's little-endian words into a fixed seed, so a header of zeros yields the seed
// itself. The header length must stay a multiple of 4, or the last word would reach past its end.
uint32_t HeaderChecksum(const uint8_t* hdr) {
    uint32_t sum = 0xB1B1B1B1u;
    for (int i = 0; i < kVectorHeaderLen; i += 4) sum ^= GetLE32(hdr + i);
    return sum;
}

// True when the unread bytes of the block start with the title of a list.
bool NextIsTitle(const MemSocket& s, const char* title) {
    size_t n = std::strlen(title);
    // Unread bytes are the block length less what the cursor has passed. Testing them first keeps
    // memcmp inside the block, and the cursor does not move, so the list can still be read from
    // its title.
    int64_t left = int64_t(s.len) - int64_t(s.cur - s.base);
    return left >= int64_t(n) && std::memcmp(s.cur, title, n) == 0;
}

int32_t StartCount() { return cat::StartFreq().start.live.count; }

// 1 for the FFT measurements whose baseband display starts at line 0: the spectra, the
// two-channel functions and the correlations.
int32_t BasebandFlag(int16_t meas) { return meas == 0 || meas == 1 || (meas >= 7 && meas <= 13); }

}  // namespace

// ---- The record -------------------------------------------------------------------------

DisplayBuf::DisplayBuf() : settings(kSettingsBufSize) {}

// Only the axis is owned here. The data pointer comes from GetBigBuf, and ConvertDisplay gives it
// back.
DisplayBuf::~DisplayBuf() {
    delete axis;
    axis = nullptr;
}

// Offsets count bytes. The header stays in file byte order in memory, so it can be read, written
// and summed as it stands.
int32_t DisplayBuf::HdrInt(int offset) const { return int32_t(GetLE32(hdr + offset)); }
float DisplayBuf::HdrFloat(int offset) const { return GetLEFloat(hdr + offset); }
void DisplayBuf::SetHdrInt(int offset, int32_t v) { PutLE32(hdr + offset, uint32_t(v)); }
void DisplayBuf::SetHdrFloat(int offset, float v) { PutLEFloat(hdr + offset, v); }
// Point 3, for example, has its real part at byte 24 and its imaginary part at byte 28.
float DisplayBuf::Re(int32_t i) const { return GetLEFloat(data + i * kPointBytes); }
float DisplayBuf::Im(int32_t i) const { return GetLEFloat(data + i * kPointBytes + 4); }

// FFT displays show both end lines, so 100 lines give 101 rows. In the other groups numLines is
// already the row count.
int32_t DisplayBuf::ExportCount() const {
    return measGroup == 0 ? int32_t(numLines) + 1 : int32_t(numLines);
}

double DisplayBuf::X(int32_t i) const { return axis ? axis->x(i) : double(i); }

void DisplayBuf::MakeAxis() {
    delete axis;
    axis = NewXAxisForType(xtp, numLines, 0, xtp);
}

// ---- Reading ------------------------------------------------------------------------------

int16_t CheckDisplayVersion(DisplayBuf& d) {
    // Returns 1 to accept and 0 to refuse, the reverse of the read functions below. A block marked
    // "plat111 pao4" passes when the live settings version is 4 or higher; the platform number is
    // parsed but not compared.
    d.settings.rewindRead();
    if (GetI16(d.settings) != -1) return 1;  // an older block without version text
    // One byte longer than the stored text and zeroed, so sscanf finds an end even when all 20
    // bytes are used.
    char text[kVersionTextLen + 1] = {};
    d.settings.read(text, kVersionTextLen);
    int plat = 0, pao = 0;
    if (std::sscanf(text, "plat%d pao%d", &plat, &pao) != 2) return 0;
    return cat::PaoVer().value(dLive) >= pao ? 1 : 0;
}

// Rewinds because CheckDisplayVersion has already consumed the start. A first word of -1 announces
// the version text, which is skipped here; otherwise that word is itself the measurement group.
void ReadDisplayPrefix(DisplayBuf& d) {
    d.settings.rewindRead();
    int16_t w = GetI16(d.settings);
    if (w == -1) {
        char text[kVersionTextLen];
        d.settings.read(text, kVersionTextLen);
        w = GetI16(d.settings);
    }
    d.measGroup = w;
    d.xtp = GetI16(d.settings);
    d.settings.read(&d.measAttr, 1);
    d.numLines = GetI16(d.settings);
    d.numPts = GetI32(d.settings);
}

int16_t ReadDisplaySettings(DisplayBuf& d) {
    MemSocket& s = d.settings;
    ReadDisplayPrefix(d);
    d.dispIdx = GetI16(s);
    // A display without lines would leave the frequency axis without a step; a group
    // other than FFT, octave and swept sine has no point count.
    if (!s.isGood() || d.numLines <= 0 || d.measGroup < 0 || d.measGroup > 2) return 1;

    // With modal parameters given, the File List of the block is directed to the recalled side
    // instead of the live one.
    int16_t modalSide = exportOptions.modalGiven ? dRecalled : dLive;
    if (TransferList(measLst, &s, 0, 0, dLive, 1) != 0) return 1;
    if (TransferList(viewLst, &s, 0, 0, dLive, 0) != 0) return 1;
    // Writers for platforms 108 to 110 leave the File List out of version-4 blocks; a
    // block without it goes on with the Source Settings.
    if (cat::PaoVer().value(dRecalled) >= 4 && NextIsTitle(s, listTitle[fileLst]) &&
        TransferList(fileLst, &s, 0, 0, modalSide, 0) != 0)
        return 1;
    // The lists carry on from wherever the previous one ended, so their order must match
    // WriteDisplaySettings exactly.
    if (TransferList(srcLst, &s, 0, 0, dLive, 1) != 0) return 1;
    if (TransferList(inputLst, &s, 0, 0, dLive, 0) != 0) return 1;
    if (TransferList(trigLst, &s, 0, 0, dLive, 0) != 0) return 1;
    if (!s.isGood()) return 1;

    // Reached only after the range test and all the lists have succeeded, so a rejected block
    // leaves the earlier axis in place.
    d.MakeAxis();

    // Saved from display B: its window is the twin that follows the window setting.
    if (d.dispIdx != 0) {
        Pao& win = cat::Window();
        Pao& twin = cat::WindowTwin();
        // Swaps the two window settings. Both are saved before either is read back, since
        // restoring one directly would overwrite the value the other still needs.
        MemSocket a(kTwinBlockLen), b(kTwinBlockLen);
        win.serialize(&a, 1, dLive);
        twin.serialize(&b, 1, dLive);
        a.rewindRead();
        b.rewindRead();
        win.serialize(&b, 0, dLive);
        twin.serialize(&a, 0, dLive);
    }

    // Read only to move the cursor on to the trailer. The writer puts three floats and a 16-bit
    // zero here.
    uint8_t scale[kDisplayScaleLen];
    s.read(scale, kDisplayScaleLen);
    d.trailer = GetI16(s);
    return s.isGood() ? 0 : 1;
}

int16_t ReadVector(DisplayBuf& d) {
    // Taken for the first vector and reused for the second; ConvertDisplay releases it after the
    // loop.
    if (!d.data) d.data = GetBigBuf();

    PaoViewType& view = cat::ViewType();
    // A plot draws these views as their curves: nothing is left out there.
    if (exportOptions.showViewed && view.value() >= 7 && exportOptions.outFormat != kPlotFormat) {
        // The viewed-value code asserts that the view is below 7, so the option must be off before
        // a text or MAT export. It is a global option, so it stays off for the next vector as
        // well.
        exportOptions.showViewed = 0;
        Msg("%s viewed data not shown", view.text(150, dLive));
    }

    FileSocket* in = d.inSoc;
    if (TransferTag(in, kVectorHeaderTag, 0) != 0) return 1;
    uint8_t sumBytes[4];
    if (in->read(d.hdr, kVectorHeaderLen) != 0 || in->read(sumBytes, 4) != 0) return 1;
    if (GetLE32(sumBytes) != HeaderChecksum(d.hdr)) {
        Msg("Invalid checksum: process aborted\r\n");
        return 1;
    }

    // The settings shown with the data say what was actually averaged.
    int32_t avgDone = d.HdrInt(kHdrAvgDone);
    if (d.measGroup == 0) {
        // Only ever lowers the setting: with 100 averages set and 40 done, the exported settings
        // say 40. The count is the low 16 bits of the field.
        int32_t done = avgDone & 0xFFFF;
        if (done < cat::NumAvgs().value()) cat::NumAvgs().set(int16_t(done));
    } else if (d.measGroup == 1) {
        // One count stands for 0.004 of integration time, so 250 counts make 1.0. Again the
        // setting is only lowered.
        float t = float(avgDone * 0.004);
        if (t < cat::OctIntegrationTime().value()) cat::OctIntegrationTime().set(t);
    }

    if (TransferTag(in, kVectorDataTag, 0) != 0) {
        Msg("Invalid file format: process aborted\r\n");
        return 1;
    }
    // The points must fit the big buffer and cover every point the export shows.
    int32_t n = d.HdrInt(kHdrNumPts) & 0xFFFF;
    // A 100-line FFT display needs 101 points, so a vector of 128 passes. With fewer, the export
    // would show points this vector did not supply.
    if (n > kMaxDisplayPoints || n < d.ExportCount()) return 1;
    if (n > 0 && in->read(d.data, n * kPointBytes) != 0) return 1;
    return 0;
}

// Expects the input to stand at the settings tag, with the file kind already consumed. Returns 0
// on success and 3 on failure.
int16_t ConvertDisplay(SpanSocket* inSoc, FileSocket* outSoc, ExportNames* names) {
    DisplayBuf& d = displayBuf;
    d.inSoc = inSoc;
    d.outSoc = outSoc;
    d.names = names;
    // The names live for this conversion only.
    struct ClearNames {
        DisplayBuf& d;
        // Done in a destructor so that the early returns clear the pointer too.
        ~ClearNames() { d.names = nullptr; }
    } clearNames{d};
    // displayBuf is global and may still hold the block of an earlier conversion.
    d.settings.reset();

    if (TransferTag(inSoc, kSettingsTag, 0) != 0 || d.settings.transfer(inSoc, 0) != 0) {
        Msg("Invalid file format: process aborted");
        return 3;
    }
    if (!CheckDisplayVersion(d)) {
        Msg("Invalid file version: process aborted");
        return 3;
    }
    // ExportAscii prints the File List only while this value is nonzero. It is cleared before the
    // lists load, so a value from before this conversion does not decide that.
    if (!exportOptions.modalGiven) cat::ModalValid().set(0);
    if (ReadDisplaySettings(d) != 0) {
        Msg("Invalid file format: process aborted");
        return 3;
    }
    uint8_t nv[2];
    // A failed read counts as 0 vectors, which the next test rejects.
    int16_t numVec = inSoc->read(nv, 2) == 0 ? int16_t(GetLE16(nv)) : 0;
    if (numVec != 1 && numVec != 2) {
        Msg("Invalid file format: process aborted");
        return 3;
    }

    int16_t result = 0;
    // Each vector must be handed on before the next is read, because ReadVector reuses the same
    // header and data buffer.
    for (int16_t v = 0; v < numVec; ++v) {
        if (ReadVector(d) != 0) {
            Msg("Invalid file format: process aborted");
            result = 3;
            break;
        }
        if (exportOptions.outFormat == kPlotFormat) {
            PlotDisplayVector(d, v);  // drawn once every vector is read
        } else if (exportOptions.outFormat == 1) {
            int16_t r = ExportUff(d);
            if (r != 0) {
                Msg("Error writing UFF file: process aborted");
                result = 3;
                // After other export errors the loop goes on to the second vector, but the result
                // stays 3.
                if (r == 2) break;  // no one answers the modal questions
            }
        } else if (ExportAscii(d, v) != 0) {
            Msg("Error writing output file: process aborted");
            result = 3;
        }
    }
    if (exportOptions.outFormat == kPlotFormat && result == 0) FinishDisplayPlot(d, outSoc);
    // The returns above all come before the first ReadVector, so none of them leaves the big
    // buffer held. Clearing the pointer makes the next conversion request it again.
    if (d.data) FreeBigBuf();
    d.data = nullptr;
    return result;
}

// ---- Writing ------------------------------------------------------------------------------

void DisplayPointCount(int16_t* numLines, int32_t* numPts, int16_t* xtp) {
    *xtp = int16_t(int8_t(cat::Measurement().descriptor(dLive)[kDescrXType]));
    int16_t group = cat::MeasureGroup().value();
    if (*xtp == xCAPT || *xtp == xINDEX) AssertFail("False", __FILE__, __LINE__);
    switch (group) {
        case 0: {
            // The code 0 to 3 selects 128 to 1024 stored points and 100 to 800 lines.
            int16_t k = cat::FftLines().value();
            ASSERT(k >= 0 && k <= 3);
            *numPts = int32_t(128) << k;
            *numLines = int16_t(100 << k);
            // With code 2, a time record starting at 0 grows from 512 to 1024 points.
            if ((*xtp == xTIME && StartCount() == 0) ||
                (*xtp == xLAG && cat::Window().value() == 8))
                *numPts *= 2;
            // One less than the points, because ExportCount adds one for this group: 1024 points
            // give 1023 lines and 1024 rows.
            if (*xtp == xTIME || *xtp == xLAG) *numLines = int16_t(*numPts - 1);
            if (!(*xtp == xNULL || *xtp == xFREQ || *xtp == xTIME || *xtp == xLAG))
                AssertFail("(*xtp == xNULL) || (*xtp == xFREQ)", __FILE__, __LINE__);
            break;
        }
        case 1:
            if (!(*xtp == xNULL || *xtp == xOCT))
                AssertFail("(*xtp == xNULL) || (*xtp == xOCT)", __FILE__, __LINE__);
            *numLines = int16_t(OctaveBandCount(cat::OctaveSpan(), dLive) + 1);
            *numPts = *numLines;
            break;
        case 2:
            if (!(*xtp == xNULL || *xtp == xSWEEP))
                AssertFail("(*xtp == NULL) || (*xtp == xSWEEP)", __FILE__, __LINE__);
            *numLines = cat::NumPoints().value();
            *numPts = *numLines;
            break;
        default:
            AssertFail("False", __FILE__, __LINE__);
    }
}

// Also sets measGroup, xtp, numLines and numPts in the record. WriteVector depends on them, so
// this must run first.
void WriteDisplaySettings(DisplayBuf& d) {
    MemSocket& s = d.settings;
    s.reset();
    d.measGroup = cat::MeasureGroup().value();
    d.measAttr = cat::Measurement().descriptor(dLive)[kDescrAttr];
    DisplayPointCount(&d.numLines, &d.numPts, &d.xtp);
    // Zero tells the reader not to swap the window settings.
    d.dispIdx = 0;

    int plat = std::atoi(platformVersion);
    if (plat > 108) {
        // Groups run from 0 to 2, so -1 cannot be mistaken for a block without version text.
        PutI16(s, -1);
        // Zeroed so that the fixed 20-byte field is padded: "plat111 pao4" fills 12 bytes and
        // zeros the rest.
        char text[40] = {};
        std::snprintf(text, sizeof text, "plat%d pao%d", plat, int(cat::PaoVer().value(dLive)));
        text[kVersionTextLen] = '\0';
        s.write(text, kVersionTextLen);
    }
    PutI16(s, d.measGroup);
    PutI16(s, d.xtp);
    s.write(&d.measAttr, 1);
    PutI16(s, d.numLines);
    PutI32(s, d.numPts);
    PutI16(s, d.dispIdx);

    TransferList(measLst, &s, 1, 0, dLive, 1);
    TransferList(viewLst, &s, 1, 0, dLive, 0);
    // The File List exists from platform 111 on, and readers look for it only in blocks of
    // settings version 4 or more: a version lowered by an earlier platform choice leaves it
    // out, so the file stays readable.
    if (plat >= 111 && cat::PaoVer().value(dLive) >= 4) TransferList(fileLst, &s, 1, 0, dLive, 0);
    TransferList(srcLst, &s, 1, 0, dLive, 1);
    TransferList(inputLst, &s, 1, 0, dLive, 0);
    TransferList(trigLst, &s, 1, 0, dLive, 0);

    PutF32(s, 0.0f);
    PutF32(s, 10.0f);
    PutF32(s, 0.0f);
    PutI16(s, 0);
    d.trailer = 0;
    PutI16(s, d.trailer);
}

// Takes 2 * numPts floats, real and imaginary parts alternating.
void WriteVector(DisplayBuf& d, const float* points) {
    // Fields not set below must be zero, since the checksum covers the whole header.
    std::memset(d.hdr, 0, sizeof d.hdr);
    int32_t n = d.numPts;
    int16_t group = d.measGroup;
    int32_t startCount = StartCount();
    PaoMeasurement& meas = cat::Measurement();

    d.SetHdrInt(kHdrNumPts, n);
    bool realData = d.xtp == xLAG || d.xtp == xOCT || (d.xtp == xTIME && startCount == 0);
    d.SetHdrInt(kHdrRealData, realData ? 1 : 0);
    // Size relative to 128 points: 128 gives 0 and 1024 gives 3. The 0.1 keeps truncation from
    // losing a step when the logarithm lands just under a whole number.
    d.SetHdrInt(0x14, int32_t(std::log2(double(n)) + 0.1) - 7);
    if (group == 0 && startCount == 0) d.SetHdrInt(0x1C, BasebandFlag(meas.value()));
    uint8_t chanMask = meas.descriptor(dLive)[2];
    d.SetHdrInt(0x34, chanMask >= 1 && chanMask <= 3 ? 2 : 1);
    d.SetHdrInt(0x38, group + 1);

    if (group == 0) {
        int32_t avgs = cat::NumAvgs().value();
        // Ten averages give 0.9.
        d.SetHdrFloat(0x24, float(1.0 - 1.0 / double(avgs)));
        d.SetHdrFloat(0x28, 0.5f);
        d.SetHdrInt(0x2C, avgs);
        d.SetHdrInt(kHdrAvgDone, avgs);
        d.SetHdrInt(0x3C, 19 - cat::Span().value());
        uint32_t centre = uint32_t(cat::StartFreq().centre.live.count);
        // Splits the 32-bit centre count at bit 18: the upper 14 bits go negated into 0x40, the
        // lower 18 go to the top of 0x44. A count of 0x00050001 becomes -1 and 0x40004000. The
        // unsigned type makes the wrap of the multiplication well defined.
        d.SetHdrInt(0x40, startCount == 0 ? 1 : -int32_t((centre >> 16) >> 2));
        d.SetHdrInt(0x44, int32_t(centre * 16384u));
    } else if (group == 1) {
        float t = cat::OctIntegrationTime().value();
        d.SetHdrFloat(0x24, t);
        d.SetHdrFloat(0x28, 0.5f);
        // A time of 2 is stored as 501, which ReadVector turns into 2.004. The extra count keeps
        // truncation from making the reader lower the setting.
        d.SetHdrInt(kHdrAvgDone, int32_t(t * 250.0f) + 1);
        d.SetHdrInt(0x3C, 19 - cat::OctaveSpan().top());
        d.SetHdrInt(0x40, 19 - cat::OctaveSpan().bottom());
        d.SetHdrInt(0x44, cat::OctaveChannels().value());
    } else {
        float start = cat::SweepStart().value(), stop = cat::SweepStop().value();
        int32_t pts = cat::NumPoints().value();
        d.SetHdrFloat(0x3C, start);
        bool log = cat::SweepType().value() == 1;
        float step = 0.0f, ratio = 1.0f;
        // A single point has no interval to divide by and keeps step 0 and ratio 1.
        if (pts > 1) {
            if (log) {
                float lo = std::fmin(start, stop), hi = std::fmax(start, stop);
                // From 100 to 10000 in 3 points the ratio is 10; sweeping down it is inverted to
                // 0.1. A lower limit of 0 or less keeps the ratio at 1.
                ratio = lo > 0 ? float(std::pow(double(hi) / lo, 1.0 / (pts - 1))) : 1.0f;
                if (start > stop && ratio != 0) ratio = 1.0f / ratio;
            } else {
                step = std::fabs(stop - start) / float(pts - 1);
                if (start > stop) step = -step;
            }
        }
        d.SetHdrFloat(0x40, step);
        d.SetHdrFloat(0x44, ratio);
        for (int i = 0; i < 4; ++i) d.SetHdrInt(0x48 + 4 * i, pts);
    }

    FileSocket* out = d.outSoc;
    TransferTag(out, kVectorHeaderTag, 1);
    out->write(d.hdr, kVectorHeaderLen);
    uint8_t sum[4];
    // Must follow the last header change, since the reader recomputes the sum before using any
    // field.
    PutLE32(sum, HeaderChecksum(d.hdr));
    out->write(sum, 4);
    TransferTag(out, kVectorDataTag, 1);

    // Its destructor flushes the remainder on return, ahead of the end byte that WriteDisplay
    // writes directly.
    ChunkWriter w(out);
    for (int32_t i = 0; i < 2 * n; ++i) w.Float(points[i]);
}

int16_t WriteDisplay(FileSocket* outSoc, const float* points) {
    DisplayBuf& d = displayBuf;
    d.outSoc = outSoc;
    int16_t kind = kDisplayFile;
    TransferFileKind(outSoc, kind, 1);
    TransferTag(outSoc, kSettingsTag, 1);
    WriteDisplaySettings(d);
    d.settings.transfer(outSoc, 1);
    uint8_t nv[2];
    PutLE16(nv, 1);
    outSoc->write(nv, 2);
    WriteVector(d, points);
    // Follows the last vector; ConvertDisplay stops before it, having counted its vectors.
    uint8_t end = 0x0A;
    outSoc->write(&end, 1);
    return 0;
}
