// The universal-file export: each display vector becomes one dataset 58 (function at a
// nodal degree of freedom), written line by line with CR LF ends:
//   -1, 58, ID lines 1 to 5 (line 3 the input's date), record 6 (function type and the
//   response and reference nodes), record 7 (ordinate type, point count, abscissa start
//   and step), records 8 to 11 (axis kinds), record 12 (the data, six E13.5 values per
//   line), -1.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/buffer.h"
#include "files/display_export.h"
#include "files/export_names.h"
#include "files/export_options.h"
#include "frame/console.h"
#include "frame/frame.h"
#include "params/action.h"
#include "params/axes.h"

namespace {

constexpr int kPsdPosition = 34;  // the PSD Off/On choice of the view list

void CopyName(char* dst, const char* src) { std::snprintf(dst, kUffNodeNameLen + 1, "%s", src); }

// Answers of the modal dialogue, a word at a time from standard input.
class Answers {
public:
    // The next word; false at the end of the input.
    bool Word(std::string* w) {
        while (pos_ >= line_.size() || line_.find_first_not_of(" \t", pos_) == std::string::npos) {
            if (!ConsoleReadLine(&line_)) return false;
            pos_ = 0;
        }
        size_t b = line_.find_first_not_of(" \t", pos_);
        size_t e = line_.find_first_of(" \t", b);
        if (e == std::string::npos) e = line_.size();
        *w = line_.substr(b, e - b);
        pos_ = e;
        return true;
    }
    void DropLine() { pos_ = line_.size(); }

private:
    std::string line_;
    size_t pos_ = 0;
};

// Asks with prompt until a whole decimal number is typed (and, with ranged, until it lies
// in -6..+6). A word that is no number is dropped with the rest of its line. False at the
// end of the input.
bool AskNumber(Answers& in, const char* prompt, bool ranged, int32_t* value) {
    for (;;) {
        Msg("%s", prompt);
        std::string w;
        if (!in.Word(&w)) return false;
        // Read as /P and a modal parameter file read it: a node number beyond 16 bits is
        // held at the limit.
        const char* end = nullptr;
        int64_t v = 0;
        if (!ClampedDecimal(w.c_str(), INT16_MIN, INT16_MAX, &v, &end) || *end != '\0') {
            in.DropLine();
            continue;
        }
        if (ranged && (v < -6 || v > 6)) continue;
        *value = int32_t(v);
        return true;
    }
}

bool AskName(Answers& in, const char* prompt, char* name) {
    Msg("%s", prompt);
    std::string w;
    if (!in.Word(&w)) return false;
    CopyName(name, w.c_str());
    return true;
}

bool AskModal(UffNodes* m, const char* inputName) {
    Msg("Enter modal parameters for file  %s", inputName);
    Msg("Direction: -6=-Zrot,-Yrot,-Xrot,-Ztran,-Ytran,-Xtran==-1");
    Msg("            0=Scalar,Xtran,Ytran,Ztran,Xrot,Yrot,Zrot=6");
    Msg("Ctrl+C to abort");
    Msg("%s", "");
    static Answers in;  // words typed ahead stay for the next question
    return AskName(in, "RespNodeName (max 10 char): ", m->respName) &&
           AskNumber(in, "RespNodeNumber: ", false, &m->respNum) &&
           AskNumber(in, "RespNodeDirection (range -6:+6): ", true, &m->respDir) &&
           AskName(in, "RefNodeName (max 10 char): ", m->refName) &&
           AskNumber(in, "RefNodeNnumber: ", false, &m->refNum) &&
           AskNumber(in, "RefNodeDirection (range -6:+6): ", true, &m->refDir);
}

// "10-Jan-80 02:03:55" from "Thu Jan 10 02:03:55 1980".
void UffDate(char* out, size_t size, const char* stamp) {
    std::snprintf(out, size, "%.2s-%.3s-%.2s %.8s", stamp + 8, stamp + 4, stamp + 22, stamp + 11);
}

}  // namespace

int16_t UffFunctionType(int16_t display) {
    switch (cat::Measurement(display).value()) {
        case 0:
        case 1: {
            Pao* psd = MainPAOlist[viewLst][kPsdPosition].pao->element(display);
            return static_cast<PaoChoice*>(psd)->value() == 1 ? 9 : 12;
        }
        case 2:
        case 3:
            return 1;
        case 7:
            return 6;
        case 8:
            return 3;
        case 9:
        case 10:
            return 4;
        case 11:
        case 12:
            return 7;
        case 13:
            return 8;
        default:
            return 0;
    }
}

UffNodes StoredUffNodes() {
    UffNodes m;
    CopyName(m.respName, cat::RespName().value());
    m.respNum = cat::RespNumber().value();
    m.respDir = cat::RespDirection().value() - 6;
    CopyName(m.refName, cat::RefName().value());
    m.refNum = cat::RefNumber().value();
    m.refDir = cat::RefDirection().value() - 6;
    return m;
}

bool WriteUffIdLines(ChunkWriter& w, DiskSocket* in) {
    w.Str("    -1\r\n    58\r\nNONE\r\nNONE\r\n");
    const char* stamp = in ? in->timeStamp() : "";
    if (std::strlen(stamp) < 24) {
        w.Flush();
        Msg("Input File Time Stamp Error");
        return false;
    }
    char date[40];
    UffDate(date, sizeof date, stamp);
    w.Printf("%s\r\n", date);
    w.Str("NONE\r\nNONE\r\n");
    return true;
}

void WriteUffRecord6(ChunkWriter& w, int16_t type, const UffNodes& m) {
    w.Printf("%5d         0    0         0 %-10s%10d%4d %-10s%10d%4d\r\n", type, m.respName,
             int(m.respNum), int(m.respDir), m.refName, int(m.refNum), int(m.refDir));
}

void WriteUffAxisRecords(ChunkWriter& w, bool real, int32_t count, double xMin, double xInc,
                         bool timeAxis) {
    char e1[40], e2[40];
    PutE13(e1, xMin);
    PutE13(e2, xInc);
    w.Printf("%10d%10d         1%s%s  0.00000e+00\r\n", real ? 2 : 5, int(count), e1, e2);
    w.Printf("%10d    0    0    0 NONE                 NONE                \r\n",
             timeAxis ? 17 : 18);
    w.Str("         1    0    0    0 NONE                 NONE                \r\n");
    w.Str("         0    0    0    0 NONE                 NONE                \r\n");
    w.Str("         0    0    0    0 NONE                 NONE                \r\n");
}

void UffValues::Add(float v) {
    char field[40];
    PutE13(field, double(v));
    w_.Str(field);
    if (++onLine_ == 6) {
        w_.Str("\r\n");
        onLine_ = 0;
    }
}

void UffValues::End() {
    w_.Str("\r\n");  // the last, partial line; empty when the values filled every line
    w_.Str("    -1\r\n");
    onLine_ = 0;
}

void PutE13(char* out, double v) {
    // The C library writes two exponent digits where they suffice; exponents of three
    // digits lie beyond the range of single-precision data.
    std::snprintf(out, 40, "%13.5E", v);
}

int16_t ExportUff(DisplayBuf& d) {
    ChunkWriter w(d.outSoc);
    if (!WriteUffIdLines(w, d.inSoc)) return 1;

    int16_t type = UffFunctionType(0);
    if (type == 0) return 1;

    UffNodes m;
    const char* inputName = d.names ? d.names->input.c_str() : "";
    if (FindModalEntry(inputName) || cat::ModalValid().value()) {
        m = StoredUffNodes();
    } else {
        w.Flush();
        if (!AskModal(&m, inputName)) {
            Msg("No answer on standard input: modal parameters missing");
            return 2;
        }
    }
    WriteUffRecord6(w, type, m);

    bool real = d.HdrInt(kHdrRealData) == 1;
    int32_t count = d.ExportCount();
    double xMin = 0.0, xInc = 1.0;
    switch (d.xtp) {
        case xFREQ: {
            FreqValue start = cat::StartFreq().start.live;
            CountToHz(start, cat::BaseFreq().value());
            xMin = start.hz;
            xInc = Linewidth(cat::Span(), dLive);
            break;
        }
        case xTIME:
            xMin = 0.0;
            xInc = SampleInterval(cat::Span(), dLive);
            break;
        case xLAG:
            xMin = d.X(0);
            xInc = SampleInterval(cat::Span(), dLive);
            break;
        default:
            xMin = d.X(0);
            xInc = count > 1 ? d.X(1) - d.X(0) : 0.0;
            break;
    }
    WriteUffAxisRecords(w, real, count, xMin, xInc, d.xtp == xTIME || d.xtp == xLAG);

    UffValues values(w);
    int32_t n = real ? count : 2 * count;
    for (int32_t k = 0; k < n; ++k)
        values.Add(real ? d.Re(k) : (k & 1 ? d.Im(k / 2) : d.Re(k / 2)));
    values.End();
    return 0;
}
