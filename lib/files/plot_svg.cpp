// The plots: axes with round ticks, the display, capture/arb and waterfall documents, and
// the frame of a standalone SVG or of one plot inside a batch's HTML page.
#include "files/plot_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_options.h"
#include "files/svg.h"
#include "io/outp.h"
#include "params/action.h"
#include "params/axes.h"
#include "params/util.h"

namespace {

// Turns measurement data into SVG text: axes with round ticks, display curves or octave bars, a
// capture envelope, and stacked waterfall traces. Each plot gathers its data first, then builds
// its body in an SvgWriter and hands it to WriteDocument, which needs the final height for the
// opening svg tag. Display vectors collect in the file-wide displayPlot between PlotDisplayVector
// and FinishDisplayPlot, while captures and waterfalls keep their data in their own objects. Panel
// and PlotAxis turn values into pixels, and the curves must be written between DrawAxes and
// CloseCurves.
constexpr double kWidth = 960;
constexpr double kLeft = 90, kRight = 30;  // room for the y labels and the right edge
constexpr double kPanelHeight = 300;
// Added to the panel height when the next panel is placed, so display panels repeat every 300 + 72
// = 372 pixels. The labels DrawAxes puts 20 and 42 pixels below the frame have to fit in it.
constexpr double kPanelGap = 72;  // below a panel: x labels and the axis title
constexpr double kTitleLine = 24;
constexpr double kZeroLogMag = -25250000.0;  // the Log Mag of a zero point
// Capture samples at or beyond plus or minus this value count as clipped, and the dashed lines of
// the capture plot are drawn at it.
constexpr double kFullScale = 1.25;
constexpr double kPi = 3.14159265358979323846;

const char* const kColour[2] = {"#1f77b4", "#ff7f0e"};
const char kGrid[] = "#d9d9d9";
const char kAxisColour[] = "#333333";
const char kClipColour[] = "#d62728";
const char kFont[] = "font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\"";

// Strips blanks only, not tabs or line ends. A text of nothing but blanks gives an empty string,
// where both searches find no position.
std::string Trim(const char* s) {
    std::string t = s;
    size_t a = t.find_first_not_of(' ');
    size_t b = t.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

std::string Setting(Pao& p) { return Trim(p.text(150, dLive)); }

// A value worth drawing: finite, and not the marker of a zero point's Log Mag.
bool Drawable(double v) { return std::isfinite(v) && v > kZeroLogMag / 2; }

// A range widened to round ticks; lo == hi opens up around the value.
void RoundRange(double* lo, double* hi) {
    // The negated test also catches NaN bounds, for which a plain lo > hi would be false.
    if (!(*lo <= *hi)) *lo = -1, *hi = 1;
    // The tolerance lies far below double precision, so for ordinary values only equal bounds get
    // here. Without the padding the range would have no width and PlotAxis::Map would divide by
    // zero.
    if (*hi - *lo < 1e-30 * std::max(1.0, std::fabs(*hi))) {
        // A tenth of the value on either side: 5 to 5 becomes 4.5 to 5.5. Zero has no size to take
        // a tenth of, so it becomes -1 to 1.
        double pad = *lo == 0 ? 1.0 : std::fabs(*lo) * 0.1;
        *lo -= pad;
        *hi += pad;
    }
    // A little room, so that a curve's extremes stay off the frame.
    double room = (*hi - *lo) * 0.03;
    *lo -= room;
    *hi += room;
    std::vector<double> t = Ticks(*lo, *hi, false);
    // With fewer than two ticks no step can be measured, and the range keeps just the added room.
    if (t.size() >= 2) {
        // The bounds move outwards to multiples of the tick step: with a step of 0.5, -0.03 to
        // 1.03 becomes -0.5 to 1.5. The 1e-9 keeps a bound that already sits on a multiple from
        // being pushed a whole step further by rounding error.
        double step = t[1] - t[0];
        *lo = std::floor(*lo / step + 1e-9) * step;
        *hi = std::ceil(*hi / step - 1e-9) * step;
    }
}

// One plot area in pixels with its two axes. The pixel ends of the axes are set only by Place, so
// it must run after top, width or height change and before anything is mapped.
struct Panel {
    double left = kLeft, top = 0, width = kWidth - kLeft - kRight, height = kPanelHeight;
    PlotAxis x, y;
    const UnitEntry* xUnits = nullptr;
    const UnitEntry* yUnits = nullptr;
    std::string xTitle, yTitle;

    void Place() {
        x.p0 = left;
        x.p1 = left + width;
        // SVG's y grows downwards, so the low end of the y axis gets the larger pixel value. Map
        // needs no special case for this, because p1 - p0 is simply negative.
        y.p0 = top + height;
        y.p1 = top;
    }
};

// The frame, grid, ticks and labels of a panel, and the clip path its curves use. Opens a
// group carrying the axis mappings (read back by tools that check a plot) that
// CloseCurves ends.
void DrawAxes(SvgWriter& w, const Panel& p, int id) {
    // The id ties this clip path to the url reference in the curves group below, so panels of one
    // SVG need different ids.
    w.F("<clipPath id=\"clip%d\"><rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>"
        "</clipPath>\n",
        id, p.left, p.top, p.width, p.height);
    w.F("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#ffffff\" "
        "stroke=\"%s\" stroke-width=\"1\"/>\n",
        p.left, p.top, p.width, p.height, kAxisColour);
    double bottom = p.top + p.height;
    // Minor grid of a log axis: 2 to 9 in every decade.
    if (p.x.log) {
        // Starts at the decade at or below the low bound, which may lie outside the plot. From 20,
        // dec begins at 10 and the first line drawn is at 30, because v must lie strictly inside
        // the range and so stays off the frame.
        for (double dec = std::pow(10.0, std::floor(std::log10(p.x.lo))); dec <= p.x.hi; dec *= 10)
            for (int k = 2; k <= 9; ++k) {
                double v = dec * k;
                if (v > p.x.lo && v < p.x.hi)
                    w.Line(p.x.Map(v), p.top, p.x.Map(v), bottom, "#eeeeee", 1);
            }
    }
    w.Raw("<g class=\"xticks\">\n");
    // The grid is written before the curves, since SVG paints in document order and later elements
    // cover earlier ones.
    for (double v : Ticks(p.x.lo, p.x.hi, p.x.log)) {
        double px = p.x.Map(v);
        w.Line(px, p.top, px, bottom, kGrid, 1);
        w.Line(px, bottom, px, bottom + 5, kAxisColour, 1);
        w.Label(px, bottom + 20, "middle", 13, TickLabel(v, p.xUnits).c_str());
    }
    w.Raw("</g>\n<g class=\"yticks\">\n");
    for (double v : Ticks(p.y.lo, p.y.hi, p.y.log)) {
        double py = p.y.Map(v);
        w.Line(p.left, py, p.left + p.width, py, kGrid, 1);
        w.Line(p.left - 5, py, p.left, py, kAxisColour, 1);
        w.Label(p.left - 8, py + 4.5, "end", 13, TickLabel(v, p.yUnits).c_str());
    }
    w.Raw("</g>\n");
    w.Label(p.left + p.width / 2, bottom + 42, "middle", 14, p.xTitle.c_str());
    char rot[96];
    // The rotation turns about the same point the label is anchored at, x = 18 and half the panel
    // height. If one is moved, the other must follow.
    std::snprintf(rot, sizeof rot, "transform=\"rotate(-90 %.2f %.2f)\"", 18.0,
                  p.top + p.height / 2);
    w.Label(18, p.top + p.height / 2, "middle", 14, p.yTitle.c_str(), rot);
    // Each mapping holds the axis kind, its value range and the pixels of both ends, which is what
    // Map computes with. 17 significant digits bring a double back exactly. The group stays open
    // here, so CloseCurves must follow before anything that should escape the clipping.
    w.F("<g class=\"curves\" clip-path=\"url(#clip%d)\" data-xmap=\"%s %.17g %.17g %.4f %.4f\" "
        "data-ymap=\"%s %.17g %.17g %.4f %.4f\">\n",
        id, p.x.log ? "log" : "lin", p.x.lo, p.x.hi, p.x.p0, p.x.p1, p.y.log ? "log" : "lin",
        p.y.lo, p.y.hi, p.y.p0, p.y.p1);
}

void CloseCurves(SvgWriter& w) { w.Raw("</g>\n"); }

// xs and ys run in parallel and must have the same length. A point that cannot be drawn is left
// out without breaking the line, so its neighbours are joined directly: y values 1, NaN, 3 give a
// line of two points.
void Polyline(SvgWriter& w, const Panel& p, const std::vector<double>& xs,
              const std::vector<double>& ys, const char* colour) {
    w.Raw("<polyline class=\"curve\" fill=\"none\" stroke=\"");
    w.Raw(colour);
    w.Raw("\" stroke-width=\"1.6\" stroke-linejoin=\"round\" points=\"");
    bool any = false;
    for (size_t i = 0; i < xs.size(); ++i) {
        // A logarithmic axis has no place for zero or negative x. The negated comparison drops NaN
        // as well.
        if (!Drawable(ys[i]) || (p.x.log && !(xs[i] > 0))) continue;
        if (any) w.Raw(" ");
        w.Num(p.x.Map(xs[i]));
        w.Raw(",");
        w.Num(p.y.Map(ys[i]));
        any = true;
    }
    w.Raw("\"/>\n");
}

// The document around a body of height h: a standalone SVG file, or a heading and an
// inline SVG element on the batch's page.
void WriteDocument(FileSocket* out, const std::string& heading, double h, const std::string& body) {
    SvgWriter w;
    // An XML declaration is allowed only at the very start of a document, so an SVG inside the
    // HTML page goes without one and gets a heading instead.
    if (exportOptions.plotPage) {
        w.Raw("<h2>");
        w.Name(exportOptions.plotName.c_str());
        w.Raw(" &#8212; ");
        // The heading goes in as it stands, so callers must pass text already escaped for XML, as
        // they do through XmlText.
        w.Raw(heading);
        w.Raw("</h2>\n");
    } else {
        w.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    }
    // The viewBox has the same size as the width and height, so one unit in the body is one pixel
    // at natural size.
    w.F("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" %s>\n",
        kWidth, h, kWidth, h, kFont);
    w.F("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", kWidth, h);
    w.Raw(body);
    w.Raw("</svg>\n");
    ChunkWriter cw(out);
    cw.Put(w.doc.data(), w.doc.size());
}

// Title lines from y = 0 on; returns the height they take. The first line is bold and
// starts with name, a file name (UTF-8) or nothing; the lines are analyser texts.
double Titles(SvgWriter& w, const std::vector<std::string>& lines,
              const std::string& name = std::string()) {
    // Each line advances 24 and has its baseline 6 above the new y, so the first sits at 26 and
    // the second at 50. Two lines return 8 + 48 + 10 = 66, three return 90.
    double y = 8;
    for (size_t i = 0; i < lines.size(); ++i) {
        y += kTitleLine;
        std::string xml;
        // The file name and the analyser text take different conversions, so they are appended
        // separately rather than joined first.
        if (i == 0) AppendXmlName(xml, name.c_str());
        AppendXmlText(xml, lines[i].c_str());
        // Blanks kept: the settings are set apart by runs of them.
        w.LabelXml(kLeft, y - 6, "start", i == 0 ? 17 : 13, xml,
                   i == 0 ? "font-weight=\"bold\" xml:space=\"preserve\" style=\"white-space:pre\""
                          : "fill=\"#333333\" xml:space=\"preserve\" style=\"white-space:pre\"");
    }
    return y + 10;
}

// The settings that matter for reading a measurement of channel (display) ch.
std::string SettingsLine(int16_t ch, int16_t group) {
    std::string s;
    // The group decides which settings apply: 0 lists span, lines and window, 1 the octave
    // settings, and any other value the sweep settings.
    if (group == 0) {
        s = "Span: " + Setting(cat::Span(ch));
        int32_t start = cat::StartFreq(ch).start.live.count;
        // A start of zero is left out, and the line then begins with the span.
        if (start != 0) s = "Start: " + Setting(cat::StartFreq(ch)) + "   " + s;
        s += "   Lines: " + Setting(cat::FftLines(ch));
        s += "   Window: " + Setting(cat::Window(ch));
        s += "   Averaging: " + Setting(cat::Averaging(ch));
        // The averaging mode and type are shown only while averaging is on.
        if (cat::Averaging(ch).value() != 0)
            s += " (" + Setting(cat::AveragingMode(ch)) + ", " +
                 Setting(cat::FftAveragingType(ch)) + ")";
        s += "   # Avgs: " + Setting(cat::NumAvgs(ch));
    } else if (group == 1) {
        s = "Octave Span: " + Setting(cat::OctaveSpan(ch));
        s += "   Resolution: " + Setting(cat::OctaveResolution(ch));
        s += "   Averaging: " + Setting(cat::OctAveragingType(ch));
        s += "   Integration Time: " + Setting(cat::OctIntegrationTime(ch));
    } else {
        s = "Start: " + Setting(cat::SweepStart(ch)) + "   Stop: " + Setting(cat::SweepStop(ch));
        s += "   # of Points: " + Setting(cat::NumPoints(ch));
        s += "   Type: " + Setting(cat::SweepType(ch));
    }
    // Engineering units where they are on: the label chosen, or the user's own.
    for (int c = 0; c < 2; ++c) {
        // This loop runs over the two input channels, not over the display ch, so both labels can
        // appear on one line.
        if (cat::EngUnits(c).value() != 1) continue;
        std::string label = Setting(cat::EuLabel(c));
        if (label == "USER") label = Setting(cat::UserLabel(c));
        s += std::string("   Ch") + char('1' + c) + " EU: " + label;
    }
    return s;
}

// A null result makes TickLabel write plain numbers. The cases must stay in step with XTitle, so
// that a title and its units agree.
const UnitEntry* XUnits(int16_t xtp) {
    switch (xtp) {
        case xFREQ:
        case xSWEEP:
        case xOCT:
            return freqUnits;
        case xTIME:
        case xLAG:
            return timeUnits;
        default:
            return nullptr;
    }
}

const char* XTitle(int16_t xtp) {
    switch (xtp) {
        case xFREQ:
        case xSWEEP:
        case xOCT:
            return "Frequency";
        case xTIME:
            return "Time";
        case xLAG:
            return "Lag";
        default:
            return "Point";
    }
}

// The y title and units of a view (0 "Log Mag" .. 6 "Unwrp. Phase"); phases are drawn in
// degrees.
void ViewAxis(int16_t vw, const char* name, std::string* title, const UnitEntry** units) {
    *title = name;
    *units = prefixUnits;
    // Decibels and degrees go into the title and the units are cleared, so the tick labels stay
    // plain numbers without a unit prefix.
    if (vw == 0) {
        *title += " (dB)";
        *units = nullptr;
    } else if (vw == 5 || vw == 6) {
        *title += " (deg)";
        *units = nullptr;
    }
}

// The factor that turns the radians of the two phase views into degrees. Other views pass
// unchanged.
double ViewScale(int16_t vw) { return vw == 5 || vw == 6 ? 180.0 / kPi : 1.0; }

// The view of a channel set for a while, so that ViewedValues gives the Log Mag and the
// phase of the points of a Nyquist or Nichols display.
class ViewOverride {
public:
    // Members are initialised in the order they are declared, so v_ is bound before old_ reads the
    // current view through it. The view is changed only after the old value is kept.
    ViewOverride(int16_t ch, int16_t vw) : v_(cat::ViewType(ch)), old_(v_.value()) { v_.set(vw); }
    // Restores the view on any way out of the scope, an exception included. Copying is deleted
    // because a copy would restore the view a second time, at a moment of its own.
    ~ViewOverride() { v_.set(old_); }
    ViewOverride(const ViewOverride&) = delete;
    ViewOverride& operator=(const ViewOverride&) = delete;

private:
    // Must stay declared before old_, which is initialised from it.
    PaoViewType& v_;
    int16_t old_;
};

// Gives n values of points as seen in view vw, leaving the channel's own view as it was. With n of
// zero the result is empty and the view is not touched. The phase views come out in radians, and
// scaling is left to the caller.
void Viewed(std::vector<float>* out, const uint8_t* points, int32_t n, int16_t ch, int16_t vw) {
    out->assign(size_t(n), 0.0f);
    if (n <= 0) return;
    ViewOverride o(ch, vw);
    ViewedValues(out->data(), points, n, ch);
}

// ---- Display --------------------------------------------------------------------------

struct DisplayVector {
    // x and y run in parallel. The band edges below have the same length when bars are drawn and
    // are empty otherwise.
    std::vector<double> x, y;
    std::vector<double> lower, upper;  // band edges of octave bars
};

// Collects the vectors of one display between calls. The view, axis kind and flags are set by each
// PlotDisplayVector call, so the last call decides them for all panels.
struct DisplayPlotState {
    std::vector<DisplayVector> vectors;
    int16_t view = 0, xtp = 0, group = 0;
    bool logX = false, bars = false;
    std::string viewName;
} displayPlot;

}  // namespace

// Interpolates between the pixel ends, in log10 for a logarithmic axis: on 10 to 1000 over pixels
// 90 to 930, 100 lies halfway, at 510. The bounds must differ, and a logarithmic axis needs lo, hi
// and v above zero. Values outside the range are not clamped and land outside the pixel ends.
double PlotAxis::Map(double v) const {
    if (log) {
        double a = std::log10(lo), b = std::log10(hi);
        return p0 + (std::log10(v) - a) / (b - a) * (p1 - p0);
    }
    return p0 + (v - lo) / (hi - lo) * (p1 - p0);
}

std::string TickLabel(double v, const UnitEntry* units) {
    char buf[64];
    if (!units) {
        // Minus zero compares equal to zero, so it is replaced and does not print as -0.
        std::snprintf(buf, sizeof buf, "%g", v == 0 ? 0.0 : v);
        return buf;
    }
    // Zero has no magnitude to choose a prefix by, so it takes the text of the table's closing
    // entry, the one whose scale is 0. Each unit table must therefore end with such an entry, or
    // the search runs past it.
    if (v == 0) {
        const UnitEntry* e = units;
        while (e->scale != 0) ++e;
        return Trim((std::string("0 ") + e->text).c_str());
    }
    EngFormat(buf, v, units, 4, 0, sizeof buf);
    return Trim(buf);
}

std::vector<double> Ticks(double lo, double hi, bool log, int target) {
    std::vector<double> t;
    // Also true for NaN bounds. Callers get an empty list and must cope with having no ticks.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
    if (log) {
        if (!(lo > 0)) return t;
        // Up to three decades get ticks at 1, 2 and 5, wider ranges only at the powers of ten. 20
        // to 2000 spans exponents 1 to 4 and gives 20, 50, 100, 200, 500, 1000, 2000; 20 to 20000
        // spans 1 to 5 and gives 100, 1000, 10000.
        double first = std::floor(std::log10(lo)), last = std::ceil(std::log10(hi));
        bool more = last - first <= 3;
        for (double e = first; e <= last; ++e) {
            double dec = std::pow(10.0, e);
            for (double m : {1.0, 2.0, 5.0}) {
                if (m != 1 && !more) continue;
                double v = dec * m;
                // The whole decades around the range are tried, so ticks outside it are dropped
                // here. The tolerance keeps a tick that falls on a bound despite rounding in pow.
                if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) t.push_back(v);
            }
        }
        return t;
    }
    // The wanted spacing is rounded to 1, 2, 5 or 10 times a power of ten. For 0 to 100 with a
    // target of 6, raw is 16.7, mag 10 and f 1.67, so the step is 20 and the ticks run 0, 20 to
    // 100. The target is a guide, not a limit on the count.
    double raw = (hi - lo) / target;
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    double f = raw / mag;
    double step = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * mag;
    // Each tick is a whole multiple of the step rather than a running sum, so rounding errors do
    // not add up along the axis.
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; ++k) {
        double v = k * step;
        // ceil can return minus zero for a low bound just below zero, so ticks at zero are set to
        // a plain 0.
        if (std::fabs(v) < step * 1e-9) v = 0;
        t.push_back(v);
    }
    return t;
}

void PlotDisplayVector(DisplayBuf& d, int16_t vecIdx) {
    DisplayPlotState& s = displayPlot;
    // Vector 0 starts a new plot and throws away what an earlier one left, so it must come first.
    // FinishDisplayPlot does not clear the state.
    if (vecIdx == 0) s = DisplayPlotState{};
    s.view = cat::ViewType().value();
    s.viewName = Setting(cat::ViewType());
    s.xtp = d.xtp;
    s.group = d.measGroup;
    // Nyquist and Nichols views draw one value against another: no frequency axis, so
    // neither the bands of an octave display nor a logarithmic sweep apply.
    const bool frequencyAxis = s.view < 7;
    s.bars = frequencyAxis && d.xtp == xOCT;
    // A swept display follows the sweep type, where 1 means logarithmic. Octave displays are
    // logarithmic whatever that setting says.
    s.logX = frequencyAxis && (d.xtp == xOCT || (d.xtp == xSWEEP && cat::SweepType().value() == 1));

    int32_t n = d.ExportCount();
    DisplayVector v;
    if (s.view >= 7) {
        // Nyquist: imaginary against real part. Nichols: Log Mag against phase.
        std::vector<float> mag, ph;
        if (s.view == 7) {
            for (int32_t i = 0; i < n; ++i) {
                v.x.push_back(d.Re(i));
                v.y.push_back(d.Im(i));
            }
        } else {
            // Both value sets come from the same points under two temporary views, 0 for Log Mag
            // and 5 for phase, so index i means the same point in each.
            Viewed(&mag, d.data, n, 0, 0);
            Viewed(&ph, d.data, n, 0, 5);
            for (int32_t i = 0; i < n; ++i) {
                v.x.push_back(double(ph[size_t(i)]) * 180.0 / kPi);
                v.y.push_back(mag[size_t(i)]);
            }
        }
    } else {
        std::vector<float> y;
        Viewed(&y, d.data, n, 0, s.view);
        double k = ViewScale(s.view);
        for (int32_t i = 0; i < n; ++i) {
            v.x.push_back(d.X(i));
            v.y.push_back(double(y[size_t(i)]) * k);
        }
        if (s.bars) {
            // Bars a little narrower than a band, centred on it in log frequency.
            int16_t res = cat::OctaveResolution().value();
            // The bar reaches 0.4 of a band to each side, 80 percent of its width. For third
            // octaves the factor is 2^(0.4/3), about 1.097, so the bar of 1000 Hz runs from about
            // 912 to 1097 Hz.
            double half = std::pow(2.0, 0.4 / (res == 2 ? 12 : res == 1 ? 3 : 1));
            for (double x : v.x) {
                v.lower.push_back(x / half);
                v.upper.push_back(x * half);
            }
        }
    }
    s.vectors.push_back(std::move(v));
}

int16_t FinishDisplayPlot(DisplayBuf& d, FileSocket* out) {
    DisplayPlotState& s = displayPlot;
    // With no vector collected nothing is written, and the result 1 tells the caller so. 0 means a
    // document was written.
    if (s.vectors.empty()) return 1;
    SvgWriter w;
    std::string meas = Setting(cat::Measurement());
    std::vector<std::string> titles = {meas + "   " + s.viewName, SettingsLine(0, s.group)};
    std::string name;
    // On a batch page the name already stands in the heading WriteDocument adds, so only a
    // standalone file carries it in its title.
    if (!exportOptions.plotPage && !exportOptions.plotName.empty())
        name = exportOptions.plotName + ":   ";
    double top = Titles(w, titles, name);

    int id = 0;
    for (size_t k = 0; k < s.vectors.size(); ++k) {
        const DisplayVector& v = s.vectors[k];
        Panel p;
        p.top = top;
        p.Place();
        // x: the whole axis of the display; y: the values, widened to round ticks.
        double xlo = 1e300, xhi = -1e300, ylo = 1e300, yhi = -1e300;
        for (size_t i = 0; i < v.x.size(); ++i) {
            // A point a logarithmic axis cannot place must not set its range either. Points whose
            // y cannot be drawn still count for x, which keeps the axis at full length.
            if (s.logX && !(v.x[i] > 0)) continue;
            double a = s.bars ? v.lower[i] : v.x[i], b = s.bars ? v.upper[i] : v.x[i];
            xlo = std::min(xlo, a), xhi = std::max(xhi, b);
            if (Drawable(v.y[i])) ylo = std::min(ylo, v.y[i]), yhi = std::max(yhi, v.y[i]);
        }
        // The start values cross over only if no point got through, and then a plain default range
        // is used.
        if (xlo > xhi) xlo = s.logX ? 1 : 0, xhi = s.logX ? 10 : 1;
        if (ylo > yhi) ylo = -1, yhi = 1;
        p.x.log = s.logX;
        if (s.logX) {
            // A single frequency would leave the logarithmic axis without width, so it is opened
            // to one decade. Otherwise the x range keeps the exact ends of the data.
            if (xhi <= xlo) xhi = xlo * 10;
        } else if (s.view >= 7) {
            // The x of Nyquist and Nichols plots is a measured value like y, so it is rounded the
            // same way. A linear frequency or time axis is rounded only when it has no width.
            RoundRange(&xlo, &xhi);
        } else if (xhi <= xlo) {
            RoundRange(&xlo, &xhi);
        }
        if (s.bars) ylo = std::min(ylo, yhi - 1);  // a bar needs a floor below its top
        RoundRange(&ylo, &yhi);
        p.x.lo = xlo, p.x.hi = xhi, p.y.lo = ylo, p.y.hi = yhi;
        p.Place();
        if (s.view == 7) {
            p.xTitle = "Real", p.yTitle = "Imaginary";
            p.xUnits = p.yUnits = prefixUnits;
        } else if (s.view == 8) {
            p.xTitle = "Phase (deg)", p.yTitle = "Log Mag (dB)";
        } else {
            p.xTitle = XTitle(s.xtp);
            p.xUnits = XUnits(s.xtp);
            ViewAxis(s.view, s.viewName.c_str(), &p.yTitle, &p.yUnits);
        }
        if (s.vectors.size() > 1) p.yTitle += k == 0 ? ", vector 1" : ", vector 2";
        DrawAxes(w, p, id++);
        const char* colour = kColour[k % 2];
        if (s.bars) {
            for (size_t i = 0; i < v.x.size(); ++i) {
                if (!(v.x[i] > 0) || !Drawable(v.y[i])) continue;
                double x0 = p.x.Map(v.lower[i]), x1 = p.x.Map(v.upper[i]);
                // Clamping to the axis keeps the height written below, measured from the floor at
                // y.p0, from going negative, which SVG does not allow.
                double yt = p.y.Map(std::min(std::max(v.y[i], p.y.lo), p.y.hi));
                w.Raw("<rect class=\"bar\" x=\"");
                w.Num(x0);
                w.Raw("\" y=\"");
                w.Num(yt);
                w.Raw("\" width=\"");
                w.Num(x1 - x0);
                w.Raw("\" height=\"");
                w.Num(p.y.p0 - yt);
                // The rectangle holds rounded pixels, so the value itself is kept in the data
                // attributes to nine significant digits.
                w.F("\" fill=\"%s\" data-x=\"%.9g\" data-y=\"%.9g\"/>\n", colour, v.x[i], v.y[i]);
            }
        } else {
            Polyline(w, p, v.x, v.y, colour);
        }
        CloseCurves(w);
        top += kPanelHeight + kPanelGap;
    }
    (void)d;
    WriteDocument(out, XmlText(meas.c_str()), top, w.doc);
    return 0;
}

// ---- Capture/arb ----------------------------------------------------------------------

CapturePlot::CapturePlot(const CaptureHeader& cap, int64_t count)
    : cap_(cap), count_(count), cols_(int32_t(kWidth - kLeft - kRight)) {
    lo_.assign(size_t(cols_), 0.0f);
    hi_.assign(size_t(cols_), 0.0f);
    clipped_.assign(size_t(cols_), 0);
}

void CapturePlot::Add(const float* values, int32_t n) {
    // Sample k belongs to column floor(k * cols / count); the next column starts at
    // ceil((c + 1) * count / cols).
    for (int32_t i = 0; i < n && seen_ < count_;) {
        // A new column starts with its first sample as both minimum and maximum, so the zeros from
        // the constructor do not widen it.
        if (seen_ >= nextStart_) {
            // With 2100 samples on 840 columns, sample 3 falls in floor(3 * 840 / 2100) = 1, and
            // the next column starts at ceil(2 * 2100 / 840) = 5, so column 1 holds samples 3 and
            // 4. For the last column the next start equals count_, so no run goes past the
            // expected end.
            col_ = int32_t(seen_ * cols_ / count_);
            nextStart_ = ((int64_t(col_) + 1) * count_ + cols_ - 1) / cols_;
            lo_[size_t(col_)] = hi_[size_t(col_)] = values[i];
        }
        // Takes the rest of the column or the rest of the values passed in, whichever is shorter.
        // A column may thus be continued by the next call, which is why its extremes are read back
        // from the arrays.
        int64_t stop = std::min<int64_t>(nextStart_ - seen_, n - i);
        float lo = lo_[size_t(col_)], hi = hi_[size_t(col_)];
        bool top = false, bottom = false;
        for (int64_t k = 0; k < stop; ++k) {
            float v = values[i + k];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // Full scale reached: counted, and marked at the edge it reached.
            if (v >= float(kFullScale)) top = true, ++clipCount_;
            if (v <= -float(kFullScale)) bottom = true, ++clipCount_;
        }
        lo_[size_t(col_)] = lo;
        hi_[size_t(col_)] = hi;
        // Bit 1 marks the upper limit, bit 2 the lower. They are added to what is there, since a
        // column can be filled in several runs.
        clipped_[size_t(col_)] |= uint8_t((top ? 1 : 0) | (bottom ? 2 : 0));
        i += int32_t(stop);
        seen_ += stop;
    }
}

void CapturePlot::Write(FileSocket* out, bool readFailed) {
    SvgWriter w;
    double rate = CaptureSampleRate(cap_);
    char rateText[kEngOutSize];
    EngFormat(rateText, rate, freqUnits, 4, 0);
    char line[256];
    std::snprintf(line, sizeof line,
                  "Length: %d kPts   Sampling Freq: %s   Input Range Ch1: %d dBV   Ch2: %d dBV",
                  cap_.lenKpts, Trim(rateText).c_str(), cap_.rangeCh1, cap_.rangeCh2);
    char stamp[128];
    std::snprintf(stamp, sizeof stamp, "Time: %02d:%02d:%02d   Date: %d/%d/%d", int8_t(cap_.hour),
                  int8_t(cap_.min), int8_t(cap_.sec), int8_t(cap_.month), int8_t(cap_.day),
                  int(cap_.year));
    std::string third = stamp;
    if (clipCount_) third += "   clipped at full scale: " + std::to_string(clipCount_) + " samples";
    if (readFailed) third += "   (the samples end early)";
    std::string name = exportOptions.plotPage || exportOptions.plotName.empty()
                           ? std::string()
                           : exportOptions.plotName + ":   ";
    double top = Titles(w, {"Capture / Arb Source", line, third}, name);

    Panel p;
    p.top = top;
    p.x.lo = 0;
    // The axis covers the expected count, not the samples that arrived, so data that ends early
    // leaves the right of the plot empty. 2048 samples at 1024 per second give 2 seconds; without
    // a usable count or rate the axis is 0 to 1.
    p.x.hi = count_ > 0 && rate > 0 ? double(count_) / rate : 1;
    p.y.lo = -1.5, p.y.hi = 1.5;
    p.xUnits = timeUnits;
    p.xTitle = "Time";
    p.yTitle = "Sample (full scale 1.25)";
    p.Place();
    DrawAxes(w, p, 0);
    // Full scale, above and below.
    for (double fs : {kFullScale, -kFullScale})
        w.Line(p.left, p.y.Map(fs), p.left + p.width, p.y.Map(fs), kClipColour, 1,
               "stroke-dasharray=\"6 4\"");
    if (seen_ > 0) {
        // The envelope: the maxima left to right, then the minima back.
        int32_t used = int32_t(std::min<int64_t>(cols_, (seen_ - 1) * cols_ / count_ + 1));
        w.F("<polygon class=\"envelope\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1\" points=\"",
            kColour[0], kColour[0]);
        for (int32_t c = 0; c < used; ++c) {
            // One column is one pixel wide, and the half puts the point at its centre.
            w.Num(p.left + c + 0.5);
            w.Raw(",");
            w.Num(p.y.Map(hi_[size_t(c)]));
            w.Raw(" ");
        }
        // Going back from right to left makes the polygon a closed band between the two curves
        // instead of one that crosses itself.
        for (int32_t c = used - 1; c >= 0; --c) {
            w.Num(p.left + c + 0.5);
            w.Raw(",");
            w.Num(p.y.Map(lo_[size_t(c)]));
            if (c) w.Raw(" ");
        }
        w.Raw("\"/>\n");
    }
    CloseCurves(w);
    // Clipped columns: red marks along the edge of the full scale they reached.
    for (int32_t c = 0; c < cols_; ++c) {
        // The marks are drawn after the curves group is closed, so they lie above the envelope and
        // are not subject to its clipping.
        uint8_t k = clipped_[size_t(c)];
        if (!k) continue;
        double x = p.left + c;
        w.F("<g class=\"clip\" fill=\"%s\">", kClipColour);
        if (k & 1) w.F("<rect x=\"%.2f\" y=\"%.2f\" width=\"1\" height=\"7\"/>", x, p.top);
        if (k & 2)
            w.F("<rect x=\"%.2f\" y=\"%.2f\" width=\"1\" height=\"7\"/>", x, p.top + p.height - 7);
        w.Raw("</g>\n");
    }
    if (seen_ == 0)
        w.Label(p.left + p.width / 2, p.top + p.height / 2, "middle", 16, "no samples",
                "fill=\"#888888\"");
    WriteDocument(out, "Capture / Arb Source", top + kPanelHeight + kPanelGap, w.doc);
}

// ---- Waterfall ------------------------------------------------------------------------

void WaterfallPlot::BeginDisplay(int16_t display, int32_t first, int32_t last, int16_t xtp,
                                 bool logX, bool integration) {
    Panel p;
    p.display = display;
    p.first = first;
    p.last = last;
    int32_t n = last - first + 1;
    // Every k-th from the first, and the last: at most kMaxDrawn.
    p.every = n > kMaxDrawn ? (n - 1 + kMaxDrawn - 3) / (kMaxDrawn - 2) : 1;
    p.logX = logX;
    p.integration = integration;
    p.measurement = Setting(cat::Measurement(display));
    p.settings = SettingsLine(display, cat::MeasureGroup(display).value());
    // Nyquist and Nichols traces are drawn as their Log Mag.
    int16_t vw = cat::ViewType(display).value();
    // PlotViewedValues makes the same replacement of views from 7 on by view 0, so the title and
    // the values fed to Point agree. Change them together.
    p.vw = vw >= 7 ? int16_t(0) : vw;
    p.view = vw >= 7 ? std::string("Log Mag") : Setting(cat::ViewType(display));
    p.xtp = xtp;
    panels_.push_back(std::move(p));
    // Appending may move the panels, and a trace of the previous display must not be continued, so
    // Point ignores its input until BeginTrace.
    cur_ = nullptr;
}

// Answers for the display begun last, counting the step from its first trace. With first 5, last
// 12 and a step of 3, traces 5, 8, 11 and 12 are wanted.
bool WaterfallPlot::Wanted(int32_t t) const {
    if (panels_.empty()) return false;
    const Panel& p = panels_.back();
    if (t < p.first || t > p.last) return false;
    return t == p.first || t == p.last || (t - p.first) % p.every == 0;
}

void WaterfallPlot::BeginTrace(int32_t t, float avg) {
    // BeginDisplay must have run, as back() on an empty list is undefined.
    Panel& p = panels_.back();
    p.traces.push_back(Trace{t, avg, {}, {}});
    // Taken anew after each append, because growing the vector can move the traces and leave an
    // older pointer dangling.
    cur_ = &p.traces.back();
}

void WaterfallPlot::Point(double x, float viewed) {
    if (!cur_) return;
    cur_->x.push_back(x);
    cur_->y.push_back(viewed);
}

void WaterfallPlot::Write(FileSocket* out) {
    SvgWriter w;
    std::string heading;
    double top = 0;
    int id = 0;
    for (Panel& pn : panels_) {
        char letter = char('A' + pn.display);
        std::string first =
            "Waterfall " + std::string(1, letter) + ":   " + pn.measurement + "   " + pn.view;
        if (!heading.empty()) heading += "; ";
        // Escaped here because WriteDocument writes the heading as it stands. The displays are
        // joined with semicolons.
        heading += XmlText(first.c_str());
        std::string name;
        if (!exportOptions.plotPage && !exportOptions.plotName.empty() && id == 0)
            name = exportOptions.plotName + ":   ";
        char range[160];
        int32_t drawn = int32_t(pn.traces.size());
        std::string every;
        if (pn.every > 1) {
            int e = int(pn.every);
            // The tens digit is tested first, so 11, 12, 13 and 112 get th, while 21 gets st and
            // 22 nd.
            const char* suffix = e % 100 / 10 == 1 ? "th"
                                 : e % 10 == 1     ? "st"
                                 : e % 10 == 2     ? "nd"
                                 : e % 10 == 3     ? "rd"
                                                   : "th";
            every = ", every " + std::to_string(e) + suffix;
        }
        std::snprintf(range, sizeof range, "Traces %d to %d, %d drawn%s", int(pn.first),
                      int(pn.last), int(drawn), every.c_str());
        // The titles go to a writer of their own because their height is needed to place the plot,
        // and because Titles counts from y = 0.
        SvgWriter t;
        double h = Titles(t, {first, pn.settings, range}, name);
        // Titles place lines from 0; shift them to this panel's top.
        w.F("<g transform=\"translate(0 %.2f)\">\n", top);
        w.Raw(t.doc);
        w.Raw("</g>\n");
        top += h;

        // One y range for every trace; each trace takes a band of the plot, the next
        // older one a step higher.
        double ylo = 1e300, yhi = -1e300, xlo = 1e300, xhi = -1e300;
        for (const Trace& tr : pn.traces)
            for (size_t i = 0; i < tr.y.size(); ++i) {
                if (pn.logX && !(tr.x[i] > 0)) continue;
                xlo = std::min(xlo, tr.x[i]), xhi = std::max(xhi, tr.x[i]);
                if (Drawable(tr.y[i]))
                    ylo = std::min(ylo, double(tr.y[i])), yhi = std::max(yhi, double(tr.y[i]));
            }
        if (xlo > xhi) xlo = pn.logX ? 1 : 0, xhi = pn.logX ? 10 : 1;
        // A single x value would give the axis no width: it opens to a decade when logarithmic,
        // otherwise by 1.
        if (xhi <= xlo) xhi = pn.logX ? xlo * 10 : xlo + 1;
        if (ylo > yhi) ylo = -1, yhi = 1;
        RoundRange(&ylo, &yhi);
        // With several traces each gets a band of 0.45 * 420 = 189 pixels, and the other 231 are
        // shared out as steps between them. Twelve traces give 231 / 11 = 21 pixels per step; a
        // single trace takes the whole height.
        double plotH = 420, band = drawn > 1 ? plotH * 0.45 : plotH;
        double step = drawn > 1 ? (plotH - band) / (drawn - 1) : 0;
        ::Panel q;
        q.top = top;
        q.height = plotH;
        q.width = kWidth - kLeft - 150;  // room at the side for trace numbers
        q.x.lo = xlo, q.x.hi = xhi, q.x.log = pn.logX;
        q.y.lo = ylo, q.y.hi = yhi;
        q.Place();
        // Must come after Place, which would set it back to the top of the plot. The y ticks then
        // describe the front trace, and the older ones use the same scale shifted up by their
        // offset.
        q.y.p1 = q.top + q.height - band;  // the front trace's band
        q.xUnits = XUnits(pn.xtp);
        q.xTitle = XTitle(pn.xtp);
        ViewAxis(pn.vw, pn.view.c_str(), &q.yTitle, &q.yUnits);
        DrawAxes(w, q, id);
        // Oldest (exported first) at the back: drawn first, highest.
        for (int32_t k = 0; k < drawn; ++k) {
            const Trace& tr = pn.traces[size_t(k)];
            // The last trace gets 0 and the first the full 231 pixels when there are several. It
            // is subtracted from y, since SVG's y grows downwards, and also written as
            // data-yoffset so that a reader can undo it.
            double off = step * (drawn - 1 - k);  // pixels above the front band
            w.F("<polygon class=\"trace\" data-trace=\"%d\" data-yoffset=\"%.4f\" "
                "fill=\"#ffffff\" stroke=\"%s\" stroke-width=\"1.5\" stroke-linejoin=\"round\" "
                "points=\"",
                int(tr.number), off, kColour[pn.display % 2]);
            bool any = false;
            double firstX = 0, lastX = 0;
            for (size_t i = 0; i < tr.y.size(); ++i) {
                if ((pn.logX && !(tr.x[i] > 0)) || !Drawable(tr.y[i])) continue;
                double px = q.x.Map(tr.x[i]);
                double yv = std::min(std::max(double(tr.y[i]), ylo), yhi);
                if (!any) firstX = px;
                lastX = px;
                if (any) w.Raw(" ");
                w.Num(px);
                w.Raw(",");
                w.Num(q.y.Map(yv) - off);
                any = true;
            }
            // A trace with no drawable point has no firstX or lastX to close on, and its points
            // attribute stays empty.
            if (any) {
                // Closed along the band's floor so the trace hides the older ones behind.
                w.Raw(" ");
                w.Num(lastX);
                w.Raw(",");
                w.Num(q.y.p0 - off);
                w.Raw(" ");
                w.Num(firstX);
                w.Raw(",");
                w.Num(q.y.p0 - off);
            }
            w.Raw("\"/>\n");
        }
        CloseCurves(w);
        // Trace numbers and averages at the side, as many as fit 14 pixels apart, the
        // front and the back trace always.
        std::vector<std::pair<double, std::string>> labels;
        auto labelOf = [&](int32_t k) {
            const Trace& tr = pn.traces[size_t(k)];
            char text[96];
            if (pn.integration)
                std::snprintf(text, sizeof text, "#%d  %.5f s", int(tr.number), double(tr.avg));
            else
                std::snprintf(text, sizeof text, "#%d  %ld avg", int(tr.number), long(tr.avg));
            // The label sits 2 pixels above the floor of its own trace's band. Its y is kept
            // beside the text for the spacing test.
            return std::make_pair(q.y.p0 - step * (drawn - 1 - k) - 2, std::string(text));
        };
        // Runs from the front trace to the back, so y falls from label to label. The front one is
        // taken first and therefore kept.
        for (int32_t k = drawn - 1; k >= 1; --k) {
            auto l = labelOf(k);
            if (labels.empty() || labels.back().first - l.first >= 14) labels.push_back(l);
        }
        if (drawn > 0) {
            auto back = labelOf(0);
            while (labels.size() > 1 && labels.back().first - back.first < 14) labels.pop_back();
            // Labels too near the back one were removed first. With 34 traces the step is 7, so
            // 33, 31 down to 1 are taken, then 1 gives way to 0. With several traces front and
            // back lie 231 pixels apart, so the front label leaves room for this one.
            if (labels.empty() || labels.back().first - back.first >= 14) labels.push_back(back);
        }
        for (const auto& l : labels)
            w.Label(q.left + q.width + 8, l.first, "start", 11, l.second.c_str(),
                    "fill=\"#333333\"");
        top += plotH + kPanelGap;
        ++id;
    }
    if (panels_.empty()) {
        top = Titles(w, {"   Waterfall: no traces exported"}, exportOptions.plotName);
    }
    WriteDocument(out, heading.empty() ? std::string("Waterfall") : heading, top, w.doc);
}

// Fills dest with count values ready for WaterfallPlot::Point, phases in degrees. dest must have
// room for count floats, and the view of the channel is restored on return.
void PlotViewedValues(float* dest, const uint8_t* points, int32_t count, int16_t ch) {
    int16_t vw = cat::ViewType(ch).value();
    if (vw >= 7) vw = 0;
    ViewOverride o(ch, vw);
    ViewedValues(dest, points, count, ch);
    float k = float(ViewScale(vw));
    if (k != 1.0f)
        for (int32_t i = 0; i < count; ++i) dest[i] *= k;
}

// ---- The page of a batch --------------------------------------------------------------

void WritePlotPageHead(FileSocket* out, const char* title) {
    // Opens the html and body elements and leaves them open. The plots written with plotPage set
    // follow, and WritePlotPageFoot must come last to close both.
    SvgWriter w;
    w.Raw(
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        "<meta charset=\"UTF-8\"/>\n<title>");
    w.Name(title);
    w.Raw(
        "</title>\n<style>body{font-family:\"DejaVu Sans\",Arial,Helvetica,sans-serif;"
        "margin:24px;background:#ffffff;color:#222222}h2{font-size:18px;margin:28px 0 6px}"
        "svg{display:block;max-width:100%;height:auto;border:1px solid #e0e0e0}</style>\n"
        "</head>\n<body>\n<h1>");
    w.Name(title);
    w.Raw("</h1>\n");
    ChunkWriter cw(out);
    cw.Put(w.doc.data(), w.doc.size());
}

void WritePlotPageFoot(FileSocket* out) { out->writeStr("</body>\n</html>\n"); }
