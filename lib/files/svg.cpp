// SVG and HTML text: code page 437 to UTF-8, escaping, numbers and the elements the plots
// use most.
#include "files/svg.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Code page 437 from 0x80 on.
const uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyphs of the control bytes 0x00 to 0x1F; 0x0E is the analyser's infinity.
const uint16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x0020, 0x0020,
    0x2642, 0x2640, 0x0020, 0x221E, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Three bytes are the longest form needed: the codes come from 16-bit tables or are ASCII. 0x221E
// takes the last branch and becomes E2 88 9E.
void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

uint32_t Cp437ToUnicode(uint8_t b) {
    // Control bytes become glyphs or blanks (0x00, tab, line feed and carriage return), because
    // XML 1.0 forbids most of them as characters.
    if (b < 0x20) return kLow[b];
    if (b == 0x7F) return 0x2302;
    if (b >= 0x80) return kHigh[b - 0x80];
    return b;
}

namespace {

// The length of the well-formed UTF-8 character of two to four bytes at p (no overlong
// form, no surrogate, nothing beyond U+10FFFF), with *c its code; 0 where there is none.
int Utf8Sequence(const unsigned char* p, uint32_t* c) {
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF, so neither
    // range counts as a lead byte.
    int n = p[0] >= 0xC2 && p[0] <= 0xDF ? 2 : p[0] >= 0xE0 && p[0] <= 0xEF ? 3
            : p[0] >= 0xF0 && p[0] <= 0xF4                                 ? 4
                                                                           : 0;
    if (n == 0) return 0;
    // The shift leaves just the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t v = p[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;  // the NUL that ends the text included
        v = (v << 6) | (p[i] & 0x3F);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The lead byte alone does not rule out every overlong form: E0 9F BF decodes to 0x7FF, below
    // the 0x800 that three bytes require. *c is set only once all checks pass.
    if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *c = v;
    return n;
}

// With utf8 set, well-formed sequences are copied as they stand, and any other byte falls back to
// code page 437, so one string may mix both. A lone 0x82 gives U+00E9, but the pair C3 A9 is taken
// as UTF-8 and not as two code page characters.
void AppendXml(std::string& out, const char* text, bool utf8) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint32_t c = 0;
        int n = utf8 && *p >= 0x80 ? Utf8Sequence(p, &c) : 0;
        if (n > 0) {
            out.append(reinterpret_cast<const char*>(p), size_t(n));
            // The loop's own increment steps over the last byte of the sequence.
            p += n - 1;
            continue;
        }
        switch (*p) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // Both kinds of quote are escaped too, so the result also fits inside an attribute
            // value.
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                PutUtf8(out, Cp437ToUnicode(*p));
        }
    }
}

}  // namespace

void AppendXmlText(std::string& out, const char* text) { AppendXml(out, text, false); }

void AppendXmlName(std::string& out, const char* name) { AppendXml(out, name, true); }

std::string XmlText(const char* text) {
    std::string s;
    AppendXmlText(s, text);
    return s;
}

void SvgWriter::F(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so the append is capped at the
    // 511 characters the buffer can hold. Text of unbounded length goes to doc directly, as
    // LabelXml does with its xml.
    if (n > 0) doc.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

void SvgWriter::Num(double v) {
    // SVG has no notation for NaN or infinity; such a coordinate is drawn at 0.
    if (!std::isfinite(v)) v = 0;
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%.2f", v);
    // A small negative value such as -0.004 prints as "-0.00", five characters; it is written
    // without the sign.
    if (n == 5 && buf[0] == '-' && std::fabs(v) < 0.005) {
        doc += "0.00";
        return;
    }
    doc.append(buf, size_t(n > 0 ? n : 0));
}

void SvgWriter::Label(double x, double y, const char* anchor, int size, const char* cp437,
                      const char* extra) {
    LabelXml(x, y, anchor, size, XmlText(cp437), extra);
}

// xml goes in verbatim and must already be escaped; Label does that for code page 437 text. extra
// holds further attributes, also unescaped, and is an empty string when there are none, never
// null, since its first character is read.
void SvgWriter::LabelXml(double x, double y, const char* anchor, int size,
                         const std::string& xml, const char* extra) {
    doc += "<text x=\"";
    Num(x);
    doc += "\" y=\"";
    Num(y);
    F("\" font-size=\"%d\" text-anchor=\"%s\"%s%s>", size, anchor, *extra ? " " : "", extra);
    doc += xml;
    doc += "</text>\n";
}

void SvgWriter::Line(double x1, double y1, double x2, double y2, const char* stroke, double width,
                     const char* extra) {
    doc += "<line x1=\"";
    Num(x1);
    doc += "\" y1=\"";
    Num(y1);
    doc += "\" x2=\"";
    Num(x2);
    doc += "\" y2=\"";
    Num(y2);
    // stroke and extra are inserted unescaped, and extra must not be null here either; the blank
    // before it is written only when it has content.
    F("\" stroke=\"%s\" stroke-width=\"%.2f\"%s%s/>\n", stroke, width, *extra ? " " : "", extra);
}
