// The display export to text: the settings as label and value lines, the column heading
// and one line per point with x, real part, imaginary part and the viewed value. The MAT
// export shares the point count, the x values, the viewed values and the console lines.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_options.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "io/bytes.h"
#include "params/action.h"

namespace {

// Turns display points into viewed values and writes the text export, handing the columns to the
// MAT writer when that format is chosen. ExportAscii writes the settings and heading straight to
// the file, echoes the first point on the console, computes all viewed values up front and then
// streams the rows through a ChunkWriter. Most views depend on one point alone and go through
// PointViewOf and PointViewed; unwrapped phase needs the points before it and is computed in a
// single pass over the vector.
constexpr int16_t vNYQST = 7;
constexpr int16_t vUNWRAP = 6;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Stands in for the logarithm of a zero magnitude, which would otherwise be minus infinity.
constexpr float kZeroLogMag = -25250000.0f;

// The viewed value of each point; part(i, 0) is the real part of point i, part(i, 1) the
// imaginary part.
template <class Part>
void Viewed(float* dest, Part part, int32_t count, int16_t chan) {
    int16_t vw = cat::ViewType(chan).value();
    if (!(vw < vNYQST)) AssertFail("vw < vNYQST", __FILE__, __LINE__);
    if (vw == vUNWRAP) {
        float offset = 0.0f, prev = 0.0f;
        int prevSign = 1;
        for (int32_t i = 0; i < count; ++i) {
            float re = part(i, 0), im = part(i, 1);
            // A point at the origin has no direction, so its phase is set to 0.
            float p = (re == 0.0f && im == 0.0f) ? 0.0f : float(std::atan2(im, re));
            int sign = p < 0.0f ? 0 : 1;
            float diff = p - prev;
            // A sign change alone may be a crossing of zero, as from 0.1 to -0.1; only a jump of
            // more than pi counts as a wrap. From 3.0 to -3.0 the difference is -6, so 2 pi is
            // added and the result is about 3.28. The offset carries on to all later points.
            if (sign != prevSign && (diff > kPi || diff < -kPi))
                offset += sign == 0 ? kTwoPi : -kTwoPi;
            dest[i] = p + offset;
            // Keeps the phase before the offset, since the next difference is between wrapped
            // values.
            prev = p;
            prevSign = sign;
        }
        return;
    }
    PointView v;
    if (!PointViewOf(chan, &v)) AssertFail("view of each point", __FILE__, __LINE__);
    for (int32_t i = 0; i < count; ++i) dest[i] = PointViewed(v, part(i, 0), part(i, 1));
}

void WriteStr(FileSocket* out, const char* s) { out->writeStr(s); }

}  // namespace

// ---- ChunkWriter --------------------------------------------------------------------------

void ChunkWriter::Put(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        size_t part = std::min(n, kSize - fill_);
        std::memcpy(buf_ + fill_, b, part);
        fill_ += part;
        b += part;
        n -= part;
        // Float can leave the buffer exactly full. The first pass then copies nothing and this
        // flush makes room, so the loop still advances.
        if (fill_ == kSize) Flush();
    }
}

void ChunkWriter::Str(const char* s) { Put(s, std::strlen(s)); }

void ChunkWriter::Printf(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so it is capped at the 255
    // characters actually stored. A negative result writes nothing.
    if (n > 0) Put(line, std::min(size_t(n), sizeof line - 1));
}

void ChunkWriter::Flush() {
    // The length is passed as 16 bits, so kSize must stay below 65536.
    if (fill_) out_->write(buf_, uint16_t(fill_));
    fill_ = 0;
}

// ---- Settings text ------------------------------------------------------------------------

LabelTable SettingsLabels(int16_t list) {
    int16_t count = 0;
    const char* const* text = ListLabels(list, &count);
    // With a count of 0, WriteSettingsText skips every entry of the list.
    if (!text) count = 0;
    return LabelTable{text, count};
}

int16_t WriteSettingsText(FileSocket* out, int16_t list, LabelTable labels, uint16_t groupMask,
                          int16_t chanSel) {
    // Only a two-channel list has second elements to choose.
    if (list < 0 || list >= kListCount) return 1;
    if (!twoChLst[list]) chanSel = 0;
    for (int16_t i = 0; i < listCnt[list]; ++i) {
        // Entries without a label are left out of the text.
        if (i >= labels.count || !labels.text[i] || !labels.text[i][0]) continue;
        const PaoEntry& e = MainPAOlist[list][i];
        uint16_t gm = e.groupMask();
        // A mask of 0 means the entry applies to every group. Otherwise it needs the bit of the
        // current one: group 2 arrives as mask 4.
        if (gm != 0 && (gm & groupMask) == 0) continue;
        Pao* p = e.pao;
        if (chanSel && e.twoChannel()) p = p->element(1);
        const char* text = p->text(150, dLive);
        WriteStr(out, labels.text[i]);
        WriteStr(out, text);
        WriteStr(out, "\r\n");
        // The first two measurement settings also go to the console.
        if (list == measLst && i < 2) Msg("%s%s", labels.text[i], text);
    }
    return 0;
}

// ---- Viewed values ------------------------------------------------------------------------

void ViewedValues(float* dest, const uint8_t* points, int32_t count, int16_t chan) {
    Viewed(
        dest, [points](int32_t i, int k) { return GetLEFloat(points + 8 * i + 4 * k); }, count,
        chan);
}

void ViewedValues(float* dest, const float* points, int32_t count, int16_t chan) {
    Viewed(
        dest, [points](int32_t i, int k) { return points[2 * i + k]; }, count, chan);
}

// False for unwrapped phase, whose value at a point depends on those before it.
bool ViewedPointByPoint(int16_t chan) { return cat::ViewType(chan).value() != vUNWRAP; }

bool PointViewOf(int16_t chan, PointView* v) {
    const int16_t vw = cat::ViewType(chan).value();
    if (vw >= vNYQST || vw == vUNWRAP) return false;
    v->view = vw;
    // The factor applies to the squared magnitude. A real part of 10 squares to 100, which gives
    // 20 with factor 10 and 10 with factor 5.
    v->logScale = cat::Measurement(chan).descriptor(dLive)[kDescrAttr] == 1 ? 5.0 : 10.0;
    return true;
}

float PointViewed(const PointView& v, float re, float im) {
    const float mag2 = re * re + im * im;
    switch (v.view) {
        case 0:
            return mag2 == 0.0f ? kZeroLogMag : float(v.logScale * std::log10(double(mag2)));
        case 1:
            return std::sqrt(mag2);
        case 2:
            return mag2;
        case 3:
            return re;
        case 4:
            return im;
        // View 5 ends here, the wrapped phase; PointViewOf refuses 6 and above.
        default:
            return (re == 0.0f && im == 0.0f) ? 0.0f : float(std::atan2(im, re));
    }
}

// ---- The export ---------------------------------------------------------------------------

int16_t ExportAscii(DisplayBuf& d, int16_t vecIdx) {
    const ExportOptions& o = exportOptions;
    FileSocket* out = d.outSoc;
    bool mat = o.outFormat == 2;
    int32_t count = d.ExportCount();
    PaoViewType& view = cat::ViewType();
    char viewName[64];
    // Copied before the settings lines below ask for other texts; names are cut to 63 characters.
    std::snprintf(viewName, sizeof viewName, "%s", view.text(150, dLive));

    if (mat) {
        WriteMatHeader(d);
    } else if (!o.dataOnly) {
        // The settings describe the whole file, so only the first vector prints them. The second
        // starts at its own data heading.
        if (vecIdx == 0) {
            uint16_t mask = uint16_t(1u << d.measGroup);
            for (int16_t list : {measLst, inputLst, trigLst, srcLst})
                WriteSettingsText(out, list, SettingsLabels(list), mask, 0);
            if (cat::ModalValid().value())
                WriteSettingsText(out, fileLst, SettingsLabels(fileLst), mask, 0);
        }
        WriteStr(out, "****DATA BEGINS****\r\n");
        WriteStr(out, "            x  \t         Real    \t         Imag");
        if (o.showViewed) {
            WriteStr(out, "    \t      ");
            WriteStr(out, viewName);
        }
        WriteStr(out, "\r\n");
    }

    MsgRaw("\n\n**** First data point ****\n            x           Real           Imag ");
    if (o.showViewed) MsgRaw("    %s", viewName);
    MsgRaw("\n%15.7g%15.7g%15.7g", d.X(0), double(d.Re(0)), double(d.Im(0)));
    if (o.showViewed) {
        float first = 0.0f;
        // With a single point even the unwrapped view is just its phase.
        ViewedValues(&first, d.data, 1, 0);
        MsgRaw("%15.7g", double(first));
    }

    float* viewed = nullptr;
    if (o.showViewed) {
        // Allocated without exceptions, so a shortage becomes return value 1, which ConvertDisplay
        // reports as a failed export.
        viewed = new (std::nothrow) float[size_t(count)];
        if (!viewed) {
            Msg("Insufficient memory: process aborted");
            return 1;
        }
        ViewedValues(viewed, d.data, count, 0);
    }
    Msg("Processing ... ");
    ConsoleFlush();

    if (mat) {
        WriteMatColumns(d, viewed);
    } else {
        // Created only after the headings have gone directly to the file, so the rows follow them.
        // Leaving this block flushes what is still buffered.
        ChunkWriter w(out);
        for (int32_t i = 0; i < count; ++i) {
            if (viewed)
                w.Printf("%15.7lg\t  %15.7g\t  %15.7g\t  %15.7g\r\n", d.X(i), double(d.Re(i)),
                         double(d.Im(i)), double(viewed[i]));
            else
                w.Printf("%15.7lg\t  %15.7g\t  %15.7g\r\n", d.X(i), double(d.Re(i)),
                         double(d.Im(i)));
        }
    }
    delete[] viewed;
    return 0;
}
