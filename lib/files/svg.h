// A small writer for the SVG and HTML the plots are made of: element text gathered in a
// string, analyser texts (code page 437 bytes) turned into escaped UTF-8, and numbers with
// two decimals, so a document is plain, well-formed XML whatever bytes a label holds.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character a code page 437 byte stands for. 0x0E is the analyser's infinity
// glyph; the other control bytes are their code page glyphs, so that none reaches XML.
uint32_t Cp437ToUnicode(uint8_t b);

// Appends text (code page 437, NUL-terminated) to out as UTF-8 with &, <, >, " and '
// escaped; tabs, line feeds and carriage returns become blanks.
void AppendXmlText(std::string& out, const char* text);
std::string XmlText(const char* text);
// The same for a file name, which the system spells in UTF-8: a well-formed UTF-8
// character stays that character; any other byte is read as code page 437.
void AppendXmlName(std::string& out, const char* name);

class SvgWriter {
public:
    std::string doc;

    void Raw(const char* s) { doc += s; }
    void Raw(const std::string& s) { doc += s; }
    // printf-style markup (no analyser text: that goes through Text).
    void F(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void Text(const char* cp437) { AppendXmlText(doc, cp437); }
    void Name(const char* utf8) { AppendXmlName(doc, utf8); }
    void Num(double v);  // "%.2f", "-0.00" written as "0.00"

    // <text> at x, y: anchor "start", "middle" or "end"; size in pixels; extra attributes
    // (may be empty) go into the element as they are.
    void Label(double x, double y, const char* anchor, int size, const char* cp437,
               const char* extra = "");
    // The same with the element's content given as XML already.
    void LabelXml(double x, double y, const char* anchor, int size, const std::string& xml,
                  const char* extra = "");
    void Line(double x1, double y1, double x2, double y2, const char* stroke, double width,
              const char* extra = "");
};
